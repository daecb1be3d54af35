// The statements a run sends to an Oracle server to replace an attention table of an older
// layout, against a scripted server that answers its dictionary as Oracle does.
#include "schema/AttentionReplacement.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/RowsCursor.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/Query.h"
#include "upgrade/Upgrade.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::upgrade {
namespace {

using testing::RowsCursor;
using Lines = std::vector<std::string>;

// The step the main sequence runs; the captions and the dictionary's probes below are the
// agreed texts, written out.
const AttentionTable step = schema::attentionTableReplacement();

// A schema with an old UNIT_ATTENTION (UNIT_ID, NOTE) whose primary key, foreign key and
// trigger carry the new table's names, and an index of its own. A rename takes all of them
// along; dropping the primary key drops its index; a name still taken refuses the new table
// (ORA-02264) and its trigger (ORA-04095). Every text sent is recorded.
class ScriptedServer : public Connection {
public:
    void execute(const std::string& sql) override {
        sent.push_back(sql);
        const std::string renamePrefix = "ALTER TABLE UNIT_ATTENTION RENAME TO ";
        if (sql.rfind(renamePrefix, 0) == 0) {
            oldTable = false;
            backup = sql.substr(renamePrefix.size());
        } else if (sql == "DROP TRIGGER \"TRIGGER_UNIT_ATTENTION\"") {
            backupTrigger = false;
        } else if (backup &&
                   sql.rfind("ALTER TABLE \"" + *backup + "\" DROP CONSTRAINT ", 0) == 0) {
            const std::size_t name = sql.rfind(" \"") + 2; // the quoted name ends the text
            const std::string key = sql.substr(name, sql.size() - name - 1);
            std::erase(backupKeys, key);
            if (key == "PK_UNIT_ATTENTION")
                std::erase(backupIndexes, key);
        } else if (sql == "DROP INDEX \"UNIT_ATTENTION_NOTE\"") {
            std::erase(backupIndexes, "UNIT_ATTENTION_NOTE");
        } else if (sql == step.createSql) {
            if (!backupKeys.empty())
                throw DatabaseError("ORA-02264: name already used by an existing constraint");
            newTable = true;
        } else if (sql == step.createSequenceSql) {
            sequence = true;
        } else if (sql == step.createTriggerSql) {
            if (backupTrigger)
                throw DatabaseError("ORA-04095: trigger 'TRIGGER_UNIT_ATTENTION' already exists "
                                    "on another table, cannot replace it");
            newTrigger = true;
        }
    }

    std::unique_ptr<Cursor> open(const std::string& sql) override {
        sent.push_back(sql);
        std::vector<Row> rows;
        auto count = [&](bool present) { rows.push_back({present ? "1" : "0"}); };
        if (sql == "SELECT COUNT(*) FROM user_tables WHERE table_name = 'UNIT_ATTENTION'") {
            count(oldTable || newTable);
        } else if (sql == step.currentProbeSql) {
            if (!newTable)
                throw DatabaseError(oldTable ? "ORA-00904: \"ATTENTION_ID\": invalid identifier"
                                             : "ORA-00942: table or view does not exist");
        } else if (sql.rfind("SELECT COUNT(*) FROM user_constraints WHERE constraint_type = 'R'",
                             0) == 0) {
            count(false);
        } else if (sql.rfind("SELECT table_name, column_name FROM user_tab_columns", 0) == 0) {
            rows = {{"UNIT_ATTENTION", "UNIT_ID"}, {"UNIT_ATTENTION", "NOTE"}};
        } else if (sql.rfind("SELECT COUNT(*) FROM user_objects", 0) == 0) {
            count(false);
        } else if (sql.rfind("SELECT trigger_name, table_name FROM user_triggers", 0) == 0) {
            if (backup && backupTrigger)
                rows.push_back({"TRIGGER_UNIT_ATTENTION", *backup});
        } else if (sql.rfind("SELECT constraint_name, table_name FROM user_constraints", 0) == 0) {
            for (const std::string& key : backupKeys)
                if (backup)
                    rows.push_back({key, *backup});
        } else if (sql.rfind("SELECT index_name, table_name FROM user_indexes", 0) == 0) {
            for (const std::string& index : backupIndexes)
                if (backup)
                    rows.push_back({index, *backup});
        } else if (sql == "SELECT COUNT(*) FROM user_sequences WHERE sequence_name = "
                          "'SEQ_UNIT_ATTENTION'") {
            count(sequence);
        } else if (sql == "SELECT COUNT(*) FROM user_triggers WHERE trigger_name = "
                          "'TRIGGER_UNIT_ATTENTION'") {
            count(backupTrigger || newTrigger);
        } else {
            ADD_FAILURE() << "unscripted query: " << sql;
        }
        return std::make_unique<RowsCursor>(rows);
    }

    RunLock lockForUpgrade(std::chrono::seconds) override { return {true, {}}; }

    bool oldTable = true;
    bool newTable = false;
    std::optional<std::string> backup;
    bool backupTrigger = true;
    std::vector<std::string> backupKeys = {"FK_UNIT_ATTENTION", "PK_UNIT_ATTENTION"};
    std::vector<std::string> backupIndexes = {"PK_UNIT_ATTENTION", "UNIT_ATTENTION_NOTE"};
    bool sequence = false;
    bool newTrigger = false;
    std::vector<std::string> sent;
};

const std::string tableCount =
    "SELECT COUNT(*) FROM user_tables WHERE table_name = 'UNIT_ATTENTION'";

// From the probes of the backups' names to the trigger: what a run sends once the old table
// is out of the way, whether it renamed it itself or a killed run did.
std::vector<std::string> clearAndCreate(const std::string& backup) {
    const std::string sequenceCount =
        "SELECT COUNT(*) FROM user_sequences WHERE sequence_name = 'SEQ_UNIT_ATTENTION'";
    const std::string triggerCount =
        "SELECT COUNT(*) FROM user_triggers WHERE trigger_name = 'TRIGGER_UNIT_ATTENTION'";
    return {"SELECT trigger_name, table_name FROM user_triggers WHERE table_name LIKE "
            "'UNIT_ATTENTION$%' ORDER BY trigger_name",
            "SELECT constraint_name, table_name FROM user_constraints WHERE table_name LIKE "
            "'UNIT_ATTENTION$%' AND constraint_type IN ('R', 'P', 'U') ORDER BY CASE "
            "constraint_type WHEN 'R' THEN 0 ELSE 1 END, constraint_name",
            "DROP TRIGGER \"TRIGGER_UNIT_ATTENTION\"",
            "ALTER TABLE \"" + backup + "\" DROP CONSTRAINT \"FK_UNIT_ATTENTION\"",
            "ALTER TABLE \"" + backup + "\" DROP CONSTRAINT \"PK_UNIT_ATTENTION\"",
            "SELECT index_name, table_name FROM user_indexes WHERE table_name LIKE "
            "'UNIT_ATTENTION$%' AND index_type NOT IN ('LOB', 'IOT - TOP') ORDER BY index_name",
            "DROP INDEX \"UNIT_ATTENTION_NOTE\"",
            step.createSql,
            step.currentProbeSql,
            sequenceCount,
            step.createSequenceSql,
            sequenceCount,
            triggerCount,
            step.createTriggerSql,
            triggerCount};
}

TEST(AttentionReplacement, StatementsSentToTheServer) {
    ScriptedServer server;
    testing::RecordingSink sink;
    Query query(server);
    Upgrade(query, sink).run(step);
    ASSERT_TRUE(server.backup);
    EXPECT_EQ(server.backup->size(), step.backupTablePrefix.size() + 14) << *server.backup;

    std::vector<std::string> expected = {
        tableCount,
        step.currentProbeSql,
        "SELECT COUNT(*) FROM user_constraints WHERE constraint_type = 'R' AND table_name <> "
        "'UNIT_ATTENTION' AND r_constraint_name IN (SELECT constraint_name FROM user_constraints "
        "WHERE table_name = 'UNIT_ATTENTION' AND constraint_type IN ('P', 'U'))",
        "SELECT table_name, column_name FROM user_tab_columns WHERE (table_name = "
        "'UNIT_ATTENTION' OR table_name LIKE 'UNIT_ATTENTION$%') AND table_name IN (SELECT "
        "table_name FROM user_tables) ORDER BY table_name, column_id",
        "SELECT COUNT(*) FROM user_objects WHERE object_name = '" + *server.backup + "'",
        "ALTER TABLE UNIT_ATTENTION RENAME TO " + *server.backup,
        tableCount,
    };
    for (const std::string& sql : clearAndCreate(*server.backup))
        expected.push_back(sql);
    EXPECT_EQ(server.sent, expected);
    EXPECT_EQ(sink.lines, (Lines{"Удаление таблицы \"Unit_Attention\"\tOk",
                                 "Создание таблицы \"Unit_Attention\"\tOk",
                                 "Создание последовательности \"Seq_Unit_Attention\"\tOk",
                                 "Создание триггера \"Trigger_Unit_Attention\"\tOk"}));
}

TEST(AttentionReplacement, ARunKilledAfterTheRenameIsCompletedFromTheBackupsNames) {
    ScriptedServer server;
    server.oldTable = false;
    server.backup = "UNIT_ATTENTION$20240131120000";
    testing::RecordingSink sink;
    Query query(server);
    Upgrade(query, sink).run(step);

    std::vector<std::string> expected = {tableCount};
    for (const std::string& sql : clearAndCreate(*server.backup))
        expected.push_back(sql);
    EXPECT_EQ(server.sent, expected);
    EXPECT_EQ(sink.lines, (Lines{"Создание таблицы \"Unit_Attention\"\tOk",
                                 "Создание последовательности \"Seq_Unit_Attention\"\tOk",
                                 "Создание триггера \"Trigger_Unit_Attention\"\tOk"}));
}

} // namespace
} // namespace dbupdate::upgrade
