// dbupdate-cli --check against real embedded databases in known states: one line (or JSON
// object) per difference from what the upgrade defines, marked by whether a run mends it; the
// exit status; nothing changed and only a few SELECT statements sent.
#include "provider/ConnectionFactory.h"
#include "schema/TargetVersion.h"
#include "schema/UpgradePlan.h"
#include "tests/cli/support/ConsoleRun.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/Query.h"
#include "upgrade/SchemaSnapshot.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace dbupdate::cli {
namespace {

using settings::Setting;
using Lines = std::vector<std::string>;

const std::string version{schema::targetVersion};

const std::string password = "check-pw";

struct Output {
    int status = -1;
    Lines out;
    std::string err;
};

Lines split(const std::string& text) {
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

Output runConsole(const testing::TestDatabase& database, const QStringList& options,
                  settings::ConnectionOpener opener = provider::openConnection) {
    const testing::ConsoleOutput output =
        testing::runConsole(database, password, options, {.opener = std::move(opener)});
    return {output.status, split(output.out), output.err};
}

void loadDemo(testing::TestDatabase& database) {
    database.executeScript(std::string(DBUPDATE_FIXTURES) + "/demo.sql");
}

void upgradeFully(testing::TestDatabase& database) {
    auto connection = database.connect();
    upgrade::Query query(*connection);
    testing::RecordingSink sink;
    upgrade::Upgrade upgrade(query, sink);
    schema::runFullUpgrade(upgrade);
}

// Every dictionary row of the schema and every row of its reference tables.
Lines everything(testing::TestDatabase& database) {
    Lines all;
    for (const char* query :
         {"SELECT * FROM user_tab_columns", "SELECT * FROM user_constraints",
          "SELECT * FROM user_cons_columns", "SELECT * FROM user_indexes",
          "SELECT * FROM user_sequences", "SELECT * FROM user_triggers",
          "SELECT * FROM user_objects", "SELECT * FROM type_unit", "SELECT * FROM type_task"})
        for (std::string& row : database.rows(query))
            all.push_back(std::move(row));
    return all;
}

const std::string fixed = "\tfixed by the upgrade";
const std::string notFixed = "\tnot fixed by the upgrade";

struct CheckState {
    const char* name;
    std::function<void(testing::TestDatabase&)> build;
    int status;
    // Lines the check must print, in order, before its last line; empty: the exact output.
    Lines lines;
    bool exactLines = true;
};

void upgradedThen(testing::TestDatabase& database, const std::vector<std::string>& statements) {
    loadDemo(database);
    upgradeFully(database);
    database.execute(statements);
}

const std::vector<CheckState> checkStates = {
    {"the baseline: the pre-existing tables without rows",
     [](testing::TestDatabase& database) {
         loadDemo(database);
         database.execute({"DELETE FROM tenant", "DELETE FROM juristic_schedule",
                           "DELETE FROM schedule", "DELETE FROM ctrl_device",
                           "DELETE FROM unit_power", "DELETE FROM quality", "DELETE FROM holiday",
                           "DELETE FROM transfer", "DELETE FROM task", "DELETE FROM graphic",
                           "DELETE FROM uspd_work", "DELETE FROM unit", "DELETE FROM account",
                           "DELETE FROM transform_station", "DELETE FROM type_task",
                           "DELETE FROM type_unit"});
     },
     1,
     {"column UNIT_POWER.POWER\t" + version + ": FLOAT(48)\tdatabase: NUMBER(38)" + fixed,
      "column TENANT.FIO\t" + version + ": NVARCHAR2(100)\tdatabase: NVARCHAR2(50)" + fixed,
      "device type 71\t" + version +
          ": Навир 370.06 + Навир 925, possibility 1285\tdatabase: missing" + fixed},
     false},
    {"the demo",
     loadDemo,
     1,
     {"table JOURNAL_CORRECT\t" + version + ": exists\tdatabase: missing" + fixed,
      "index DATABASE_INFO_ONE_ROW\t" + version +
          ": UNIQUE INDEX DATABASE_INFO('1')\tdatabase: missing" + fixed,
      "device type 15\t" + version +
          ": ВТК 520.12, possibility 1327105\tdatabase: Навир 520.12, "
          "possibility 1327105" +
          fixed,
      "task type 40\t" + version + ": Чтение профиля нагрузки\tdatabase: Чтение профиля" + fixed},
     false},
    {"fully upgraded", [](testing::TestDatabase& database) { upgradedThen(database, {}); }, 0, {}},
    {"a column of the wrong type that no step changes",
     [](testing::TestDatabase& database) {
         upgradedThen(database, {"ALTER TABLE PULT MODIFY PULT NUMBER(10)"});
     },
     1,
     {"column PULT.PULT\t" + version + ": NUMBER(38) NOT NULL\tdatabase: NUMBER(10) NOT NULL" +
      notFixed}},
    {"an extra reference row",
     [](testing::TestDatabase& database) {
         upgradedThen(database,
                      {"INSERT INTO TYPE_UNIT(TYPE_ID,NAME,POSSIBILITY) VALUES (999,'Лишний',1)"});
     },
     1,
     {"device type 999\t" + version + ": none\tdatabase: Лишний, possibility 1" + notFixed}},
    {"a missing index",
     [](testing::TestDatabase& database) {
         upgradedThen(database, {"DROP INDEX DATABASE_INFO_ONE_ROW"});
     },
     1,
     {"index DATABASE_INFO_ONE_ROW\t" + version +
      ": UNIQUE INDEX DATABASE_INFO('1')\tdatabase: missing" + fixed}},
    {"a trigger whose text differs",
     [](testing::TestDatabase& database) {
         upgradedThen(database, {"CREATE OR REPLACE TRIGGER TRIGGER_UNIT_ATTENTION BEFORE INSERT "
                                 "ON UNIT_ATTENTION FOR EACH ROW BEGIN select "
                                 "seq_unit_attention.nextval into :new.attention_id from dual; "
                                 "END;"});
     },
     1,
     {"trigger TRIGGER_UNIT_ATTENTION\t" + version +
      ": TRIGGER_UNIT_ATTENTION BEFORE INSERT ON "
      "UNIT_ATTENTION FOR EACH ROW BEGIN SELECT SEQ_UNIT_ATTENTION.NEXTVAL INTO "
      ":NEW.ATTENTION_ID FROM DUAL; END;\tdatabase: TRIGGER_UNIT_ATTENTION BEFORE INSERT ON "
      "UNIT_ATTENTION FOR EACH ROW BEGIN select seq_unit_attention.nextval into "
      ":new.attention_id from dual; END;" +
      notFixed}},
};

QJsonObject parsed(const std::string& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
    return document.object();
}

// A JSON object of a difference, written as its text line is.
std::string asTextLine(const QJsonObject& object) {
    return object.value("object").toString().toStdString() + "\t" + version + ": " +
           object.value("expected").toString().toStdString() +
           "\tdatabase: " + object.value("found").toString().toStdString() +
           (object.value("fixed").toBool() ? fixed : notFixed);
}

void PrintTo(const CheckState& state, std::ostream* out) {
    *out << state.name;
}

class CheckStates : public ::testing::TestWithParam<CheckState> {};

TEST_P(CheckStates, ListsEachDifferenceAndWhetherTheUpgradeMendsIt) {
    const CheckState& state = GetParam();
    testing::TestDatabase database("APP", password);
    state.build(database);
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.txt"));
    const Lines before = everything(database);

    const Output check = runConsole(database, {"--check", "--trace", trace});
    EXPECT_EQ(everything(database), before) << "a check changes nothing";
    EXPECT_EQ(check.status, state.status) << check.err;
    ASSERT_FALSE(check.out.empty());
    const Lines differences(check.out.begin(), check.out.end() - 1);
    if (state.exactLines) {
        EXPECT_EQ(differences, state.lines);
    } else {
        std::size_t at = 0;
        for (const std::string& line : state.lines) {
            const auto found = std::find(differences.begin() + at, differences.end(), line);
            ASSERT_NE(found, differences.end()) << line;
            at = static_cast<std::size_t>(found - differences.begin());
        }
    }
    EXPECT_EQ(check.out.back(),
              state.status == 0
                  ? "The schema is as " + version + " defines it."
                  : "Differences from " + version + ": " + std::to_string(differences.size()) +
                        ", fixed by the upgrade: " +
                        std::to_string(std::count_if(
                            differences.begin(), differences.end(),
                            [](const std::string& line) { return line.ends_with(fixed); })) +
                        ".");

    int selects = 0;
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("database\t")) {
            const std::string text = line.split('\t').value(2).toStdString();
            EXPECT_TRUE(text.starts_with("SELECT ") || text == "run lock") << text;
            selects += text.starts_with("SELECT ") ? 1 : 0;
        }
    EXPECT_LE(selects, upgrade::SchemaSnapshot::maxQueries);

    const Output json = runConsole(database, {"--check", "--format", "json"});
    EXPECT_EQ(json.status, check.status);
    ASSERT_EQ(json.out.size(), check.out.size());
    for (std::size_t i = 0; i + 1 < json.out.size(); ++i)
        EXPECT_EQ(asTextLine(parsed(json.out[i])), check.out[i]);
    EXPECT_EQ(parsed(json.out.back()).value("differences").toInt(),
              static_cast<int>(differences.size()));

    // After a completed run only what the upgrade does not mend is left.
    runConsole(database, {});
    const Output afterRun = runConsole(database, {"--check"});
    Lines notMended;
    for (const std::string& line : differences)
        if (line.ends_with(notFixed))
            notMended.push_back(line);
    EXPECT_EQ(afterRun.status, notMended.empty() ? 0 : 1);
    EXPECT_EQ(Lines(afterRun.out.begin(), afterRun.out.end() - 1), notMended);
}

INSTANTIATE_TEST_SUITE_P(States, CheckStates, ::testing::ValuesIn(checkStates),
                         [](const auto& info) {
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

TEST(Check, ObjectsTheUpgradeDoesNotKnowAreListedOnlyWithAll) {
    testing::TestDatabase database("APP", password);
    upgradedThen(database, {"CREATE TABLE EXTRA1(ID NUMBER(38))", "CREATE SEQUENCE EXTRA_SEQ",
                            "ALTER TABLE PULT ADD NOTE NVARCHAR2(5)"});
    EXPECT_EQ(runConsole(database, {"--check"}).out,
              Lines{"The schema is as " + version + " defines it."});
    const Output all = runConsole(database, {"--check", "--all"});
    EXPECT_EQ(all.status, 0);
    for (const std::string& line : {"table EXTRA1\tnot defined by " + version,
                                    "sequence EXTRA_SEQ\tnot defined by " + version,
                                    "column PULT.NOTE\tnot defined by " + version})
        EXPECT_NE(std::find(all.out.begin(), all.out.end(), line), all.out.end()) << line;
    EXPECT_EQ(runConsole(database, {"--all"}).status, 2) << "--all needs --check";
    EXPECT_EQ(runConsole(database, {"--check", "--plan"}).status, 2);
}

// A connection whose dictionary cannot be read.
class UnreadableDictionary : public upgrade::Connection {
public:
    void execute(const std::string&) override {}
    std::unique_ptr<upgrade::Cursor> open(const std::string&) override {
        throw upgrade::DatabaseError("ORA-01031: insufficient privileges");
    }
    upgrade::RunLock lockForUpgrade(std::chrono::seconds) override { return {true, {}}; }
};

TEST(Check, ASchemaThatCannotBeReadExitsWithTwo) {
    testing::TestDatabase database("APP", password);
    const Output check = runConsole(database, {"--check"}, [](const std::string&) {
        return std::make_unique<UnreadableDictionary>();
    });
    EXPECT_EQ(check.status, 2);
    EXPECT_TRUE(check.out.empty());
    EXPECT_NE(check.err.find("ORA-01031"), std::string::npos) << check.err;
}

TEST(Check, WaitsForTheRunLockAsARunDoesAndStopsWithTwo) {
    testing::TestDatabase database("APP", password);
    loadDemo(database);
    auto running = database.connect();
    ASSERT_TRUE(running->lockForUpgrade(std::chrono::seconds(0)).held);
    const Output check = runConsole(database, {"--check"});
    EXPECT_EQ(check.status, 2);
    EXPECT_TRUE(check.out.empty());
    EXPECT_NE(check.err.find("другая программа обновления"), std::string::npos) << check.err;
}

} // namespace
} // namespace dbupdate::cli
