// The statements a run sends to an Oracle server for the online type correction, its lock waits
// and what the DBA sees, against a scripted server.
#include "schema/TypeCorrections.h"
#include "schema/UpgradeRun.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/RowsCursor.h"
#include "upgrade/DatabaseError.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace dbupdate::upgrade {
namespace {

using testing::RowsCursor;

// A server whose dictionary holds UNIT_POWER with POWER NUMBER and `rows` rows to copy; each
// chunk copies at most 10,000 of them. Every text sent is recorded.
class ScriptedServer : public Connection {
public:
    void execute(const std::string& sql) override {
        sent.push_back(sql);
        if (auto failure = failures.find(sql); failure != failures.end())
            throw DatabaseError(failure->second);
        if (sql.rfind("ALTER TABLE UNIT_POWER ADD(POWER_", 0) == 0)
            tempColumn = true;
        else if (sql.rfind("CREATE OR REPLACE TRIGGER", 0) == 0)
            trigger = true;
        else if (sql.rfind("UPDATE UNIT_POWER SET POWER_ = POWER", 0) == 0)
            rowsLeft -= std::min<std::int64_t>(rowsLeft, schema::typeCorrectionChunkRows);
        else if (sql.find("SET UNUSED (POWER)") != std::string::npos)
            column = false;
        else if (sql.find("RENAME COLUMN") != std::string::npos)
            column = true, tempColumn = false, converted = true;
        else if (sql.rfind("DROP TRIGGER", 0) == 0)
            trigger = false;
    }
    std::unique_ptr<Cursor> open(const std::string& sql) override {
        sent.push_back(sql);
        std::vector<Row> rows;
        if (sql.find("COLUMN_NAME = 'POWER_'") != std::string::npos) {
            if (tempColumn)
                rows.push_back({"FLOAT"});
        } else if (sql.find("COLUMN_NAME = 'POWER'") != std::string::npos) {
            if (column)
                rows.push_back({converted ? "FLOAT" : "NUMBER"});
        } else if (sql.find("user_triggers") != std::string::npos) {
            rows.push_back({trigger ? "1" : "0"});
        } else if (sql.rfind("SELECT COUNT(*) FROM UNIT_POWER", 0) == 0) {
            rows.push_back({std::to_string(rowsLeft)});
        } else if (sql.rfind("SELECT 1 FROM UNIT_POWER", 0) == 0) {
            if (rowsLeft > 0)
                rows.push_back({"1"});
        }
        return std::make_unique<RowsCursor>(rows, std::vector<std::string>{"DATA_TYPE"});
    }
    RunLock lockForUpgrade(std::chrono::seconds) override { return {true, {}}; }

    std::int64_t rowsLeft = 25000;
    bool column = true;
    bool tempColumn = false;
    bool trigger = false;
    bool converted = false;
    std::map<std::string, std::string> failures;
    std::vector<std::string> sent;
};

const ColumnTypeCorrection correction =
    schema::powerTypeCorrection("UNIT_POWER", "Исправление типа в таблице \"Unit_Power\"");

std::vector<std::string> runCorrection(ScriptedServer& server, testing::RecordingSink& sink) {
    const schema::UpgradeRun run([](Upgrade& upgrade) { upgrade.run(correction); });
    Query query(server);
    run.run(query, sink);
    return server.sent;
}

std::string longops(std::int64_t done, std::int64_t total) {
    return "DECLARE r BINARY_INTEGER := NVL(TO_NUMBER(SYS_CONTEXT('USERENV', 'CLIENT_INFO')), "
           "DBMS_APPLICATION_INFO.SET_SESSION_LONGOPS_NOHINT); s BINARY_INTEGER; BEGIN "
           "DBMS_APPLICATION_INFO.SET_SESSION_LONGOPS(r, s, 'CONVERT UNIT_POWER.POWER', 0, 0, " +
           std::to_string(done) + ", " + std::to_string(total) +
           ", 'UNIT_POWER', 'rows'); DBMS_APPLICATION_INFO.SET_CLIENT_INFO(TO_CHAR(r)); END;";
}

const std::string powerType =
    "SELECT * FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'UNIT_POWER' AND COLUMN_NAME = 'POWER'";
const std::string tempType =
    "SELECT * FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'UNIT_POWER' AND COLUMN_NAME = 'POWER_'";
const std::string triggerCount =
    "SELECT COUNT(*) FROM user_triggers WHERE trigger_name = 'UNIT_POWER$POWER'";
const std::string notCopied = " WHERE POWER_ IS NULL AND POWER IS NOT NULL";
const std::string chunk =
    "UPDATE UNIT_POWER SET POWER_ = POWER" + notCopied + " AND ROWNUM <= 10000";

TEST(OnlineCorrection, StatementsSentToTheServer) {
    ScriptedServer server;
    testing::RecordingSink sink;
    const std::vector<std::string> expected = {
        "ALTER SESSION SET DDL_LOCK_TIMEOUT = 2",
        "BEGIN DBMS_APPLICATION_INFO.SET_MODULE('dbupdate', ''); END;",
        powerType,
        tempType,
        triggerCount,
        "ALTER TABLE UNIT_POWER ADD(POWER_ FLOAT(48))",
        "CREATE OR REPLACE TRIGGER UNIT_POWER$POWER BEFORE INSERT OR UPDATE OF POWER ON "
        "UNIT_POWER FOR EACH ROW BEGIN :NEW.POWER_ := :NEW.POWER; END;",
        "SELECT COUNT(*) FROM UNIT_POWER" + notCopied,
        "BEGIN DBMS_APPLICATION_INFO.SET_ACTION('CONVERT UNIT_POWER.POWER'); END;",
        "BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO(NULL); END;",
        longops(0, 25000),
        chunk,
        longops(10000, 25000),
        chunk,
        longops(20000, 25000),
        chunk,
        longops(25000, 25000),
        "SELECT 1 FROM UNIT_POWER" + notCopied + " AND ROWNUM <= 1",
        "ALTER TABLE UNIT_POWER SET UNUSED (POWER)",
        "ALTER TABLE UNIT_POWER RENAME COLUMN POWER_ TO POWER",
        "DROP TRIGGER UNIT_POWER$POWER",
        powerType,
        tempType,
        triggerCount,
        "SELECT object_type, object_name FROM user_objects WHERE status = 'INVALID' ORDER BY "
        "object_type, object_name",
    };
    EXPECT_EQ(runCorrection(server, sink), expected);
    EXPECT_EQ(sink.lines,
              std::vector<std::string>{"Исправление типа в таблице \"Unit_Power\"\tOk"});
}

TEST(OnlineCorrection, RowsTheCountMissedAreCaughtUpBeforeTheSwitch) {
    testing::RecordingSink sink;
    // Rows the count could not see (another session's insert committed right after it).
    struct LateRows : ScriptedServer {
        std::unique_ptr<Cursor> open(const std::string& sql) override {
            if (sql.rfind("SELECT COUNT(*) FROM UNIT_POWER", 0) == 0 && !counted) {
                counted = true;
                auto cursor = ScriptedServer::open(sql);
                rowsLeft = 3;
                return cursor;
            }
            return ScriptedServer::open(sql);
        }
        bool counted = false;
    } late;
    late.rowsLeft = 0;
    const std::vector<std::string> sent = runCorrection(late, sink);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), chunk), 1);
    const auto retire = std::find(sent.begin(), sent.end(), correction.retireColumnSql);
    ASSERT_NE(retire, sent.end());
    EXPECT_EQ(*(retire - 1), correction.anyLeftSql) << "the last probe comes right before";
    EXPECT_EQ(late.rowsLeft, 0);
}

TEST(OnlineCorrection, AServerWithoutApplicationInfoIsUpgradedAllTheSame) {
    ScriptedServer server;
    server.failures["BEGIN DBMS_APPLICATION_INFO.SET_MODULE('dbupdate', ''); END;"] =
        "ORA-06550: line 1, column 7: PLS-00201: identifier 'DBMS_APPLICATION_INFO' must be "
        "declared";
    testing::RecordingSink sink;
    const std::vector<std::string> sent = runCorrection(server, sink);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& sql) {
                                return sql.find("DBMS_APPLICATION_INFO") != std::string::npos;
                            }),
              1)
        << "no further call after the first refusal";
    EXPECT_EQ(sink.lines,
              std::vector<std::string>{"Исправление типа в таблице \"Unit_Power\"\tOk"});
}

} // namespace
} // namespace dbupdate::upgrade
