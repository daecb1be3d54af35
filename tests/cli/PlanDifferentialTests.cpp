// Random database states, each from a seed: the plan prints byte for byte what the run then
// does, writes nothing and sends the database only SELECT statements and the run lock.
// DBUPDATE_PLAN_STATES and DBUPDATE_PLAN_SEED run a longer series from another first seed.
#include "schema/UpgradePlan.h"
#include "schema/UpgradeRun.h"
#include "tests/cli/support/ConsoleRun.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/Query.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <random>
#include <regex>
#include <sstream>

namespace dbupdate::cli {
namespace {

using Random = std::mt19937;

const std::string password = "diff;pw";

testing::ConsoleOutput runConsole(const testing::TestDatabase& database,
                                  const QStringList& options) {
    return testing::runConsole(database, password, options);
}

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A connection that goes dead after `statements` statements, as a killed run leaves the
// database: whatever it sent before took effect, nothing after does.
class DyingConnection : public upgrade::Connection {
public:
    DyingConnection(upgrade::Connection& inner, int statements)
        : inner_(inner), left_(statements) {}
    void execute(const std::string& sql) override {
        spend();
        inner_.execute(sql);
    }
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override {
        spend();
        return inner_.open(sql);
    }
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override {
        return inner_.lockForUpgrade(wait);
    }

private:
    void spend() {
        if (left_-- <= 0)
            throw upgrade::DatabaseError("ORA-03113: end-of-file on communication channel");
    }
    upgrade::Connection& inner_;
    int left_;
};

void runUntilDead(testing::TestDatabase& database, int statements) {
    auto connection = database.connect();
    DyingConnection dying(*connection, statements);
    upgrade::Query query(dying);
    testing::RecordingSink sink;
    try {
        schema::UpgradeRun::full().run(query, sink);
    } catch (const std::exception&) {
        // The run stopped where the connection died.
    }
}

std::vector<std::string> firstFields(testing::TestDatabase& database, const std::string& sql) {
    std::vector<std::string> fields;
    for (const std::string& row : database.rows(sql))
        fields.push_back(row.substr(0, row.find('\t')));
    return fields;
}

template <typename T> const T& pick(Random& random, const std::vector<T>& from) {
    return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
}

int number(Random& random, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

// A change the state gets; refused statements are part of the randomness and skipped.
struct Change {
    const char* kind;
    std::function<std::vector<std::string>(Random&, testing::TestDatabase&)> statements;
};

std::string randomType(Random& random) {
    return pick<std::string>(random, {"NUMBER(38)", "NUMBER(10)", "NUMBER", "FLOAT(48)",
                                      "FLOAT(126)", "NVARCHAR2(10)", "NVARCHAR2(100)", "DATE",
                                      "VARCHAR2(20)", "CHAR(4)"});
}

std::string randomTable(Random& random, testing::TestDatabase& database) {
    const auto tables = firstFields(database, "SELECT table_name FROM user_tables");
    return tables.empty() ? std::string("TYPE_UNIT") : pick(random, tables);
}

std::string randomColumn(Random& random, testing::TestDatabase& database,
                         const std::string& table) {
    const auto columns = firstFields(
        database, "SELECT column_name FROM user_tab_columns WHERE table_name = '" + table + "'");
    return columns.empty() ? std::string("X") : pick(random, columns);
}

std::string randomConstraint(Random& random, testing::TestDatabase& database,
                             const std::string& table) {
    const auto constraints =
        firstFields(database, "SELECT constraint_name FROM user_constraints WHERE table_name = '" +
                                  table + "'");
    return constraints.empty() ? std::string("X") : pick(random, constraints);
}

std::string backupNameOfNow() {
    return "UNIT_ATTENTION$" +
           QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss").toStdString();
}

const std::vector<Change> changes = {
    {"drop a table",
     [](Random& random, testing::TestDatabase& database) {
         return std::vector<std::string>{"DROP TABLE \"" + randomTable(random, database) +
                                         "\" CASCADE CONSTRAINTS"};
     }},
    {"drop a column",
     [](Random& random, testing::TestDatabase& database) {
         const std::string table = randomTable(random, database);
         return std::vector<std::string>{"ALTER TABLE \"" + table + "\" DROP (\"" +
                                         randomColumn(random, database, table) + "\")"};
     }},
    {"change a column's type",
     [](Random& random, testing::TestDatabase& database) {
         const std::string table = randomTable(random, database);
         const std::string column = randomColumn(random, database, table);
         // A column with values changes type only through a temporary copy.
         return std::vector<std::string>{
             "ALTER TABLE \"" + table + "\" ADD (DIFF_TMP " + randomType(random) + ")",
             "ALTER TABLE \"" + table + "\" DROP (\"" + column + "\")",
             "ALTER TABLE \"" + table + "\" RENAME COLUMN DIFF_TMP TO \"" + column + "\""};
     }},
    {"change reference rows",
     [](Random& random, testing::TestDatabase&) {
         const int type = pick<int>(random, {1, 15, 56, 57, 58, 127, 271, 312});
         return std::vector<std::string>{pick<std::string>(
             random,
             {"DELETE FROM type_unit WHERE type_id = " + std::to_string(type),
              "UPDATE type_unit SET possibility = " + std::to_string(number(random, 0, 9)) +
                  " WHERE type_id = " + std::to_string(type),
              "UPDATE type_unit SET name = 'Other " + std::to_string(type) +
                  "' WHERE type_id = " + std::to_string(type),
              "DELETE FROM type_task WHERE type_id = " + std::to_string(number(random, 1, 40)),
              "UPDATE type_task SET name = 'Renamed' WHERE type_id = " +
                  std::to_string(number(random, 1, 40)),
              "UPDATE type_task SET access_ = 9", "DELETE FROM database_info",
              "UPDATE database_info SET version = '7.9'"})};
     }},
    {"a conflicting object",
     [](Random& random, testing::TestDatabase&) {
         return pick<std::vector<std::string>>(
             random,
             {{"DROP SEQUENCE SEQ_UNIT_ATTENTION", "CREATE TABLE SEQ_UNIT_ATTENTION(A NUMBER)"},
              {"DROP TABLE VECTOR CASCADE CONSTRAINTS", "CREATE SEQUENCE VECTOR"},
              {"DROP TABLE TAMPER CASCADE CONSTRAINTS",
               "CREATE TABLE TAMPER(OTHER NVARCHAR2(5) NOT NULL)"},
              {"DROP TRIGGER TRIGGER_UNIT_ATTENTION", "CREATE TABLE EXTRA_T(A NUMBER)",
               "CREATE TRIGGER TRIGGER_UNIT_ATTENTION BEFORE INSERT ON EXTRA_T FOR EACH "
               "ROW BEGIN NULL; END;"},
              {"ALTER TABLE TYPE_UNIT ADD (REF_UNIT NUMBER(38) DEFAULT 1 CONSTRAINT "
               "FK_TU_UNIT REFERENCES UNIT(UNIT_ID))"},
              {"ALTER TABLE TYPE_TASK ADD (\"name\" NVARCHAR2(20))",
               "UPDATE TYPE_TASK SET \"name\" = 'x'"}});
     }},
    {"unrelated objects",
     [](Random& random, testing::TestDatabase&) {
         const std::string n = std::to_string(number(random, 1, 99999));
         return std::vector<std::string>{
             "CREATE TABLE EXTRA" + n + "(ID NUMBER(38) PRIMARY KEY, CODE NVARCHAR2(8) UNIQUE, " +
                 "KIND NUMBER(38) NOT NULL, TYPE_ID NUMBER(38) REFERENCES TYPE_UNIT(TYPE_ID))",
             "CREATE INDEX EXTRA" + n + "_KIND ON EXTRA" + n + "(KIND, UPPER(CODE))",
             "CREATE SEQUENCE EXTRA" + n + "_SEQ START WITH " +
                 std::to_string(number(random, 1, 500)),
             "CREATE TABLE \"Extra" + n + "\"(\"id\" NUMBER(38) CONSTRAINT SYS_C00000" +
                 std::to_string(number(random, 1, 9)) + " PRIMARY KEY, V " + randomType(random) +
                 ")"};
     }},
    {"an old attention layout",
     [](Random& random, testing::TestDatabase&) {
         std::vector<std::string> statements = {
             "DROP TABLE UNIT_ATTENTION CASCADE CONSTRAINTS",
             "CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) PRIMARY KEY, NOTE NVARCHAR2(40))",
             "INSERT INTO UNIT_ATTENTION VALUES(1, N'old')"};
         // Keys, an index and a trigger under the names the new table takes.
         if (number(random, 0, 1) == 1)
             statements = {"DROP TABLE UNIT_ATTENTION CASCADE CONSTRAINTS",
                           "CREATE TABLE UNIT_ATTENTION(UNIT_ID NUMBER(38) CONSTRAINT "
                           "PK_UNIT_ATTENTION PRIMARY KEY, NOTE NVARCHAR2(40), CONSTRAINT "
                           "FK_UNIT_ATTENTION FOREIGN KEY (UNIT_ID) REFERENCES UNIT(UNIT_ID))",
                           "CREATE INDEX UNIT_ATTENTION_NOTE ON UNIT_ATTENTION(NOTE)",
                           "CREATE TRIGGER TRIGGER_UNIT_ATTENTION BEFORE INSERT ON UNIT_ATTENTION "
                           "FOR EACH ROW BEGIN :NEW.NOTE := UPPER(:NEW.NOTE); END;",
                           "INSERT INTO UNIT_ATTENTION VALUES(1, N'old')"};
         switch (number(random, 0, 6)) {
         case 0:
             statements.push_back("CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES "
                                  "UNIT_ATTENTION(UNIT_ID))");
             break;
         case 1:
             statements.push_back("CREATE TABLE " + backupNameOfNow() +
                                  " AS SELECT * FROM UNIT_ATTENTION");
             break;
         case 2:
             statements.push_back("ALTER TABLE UNIT_ATTENTION ADD (PICTURE LONG RAW)");
             break;
         case 3:
             // Referred to by keys that do not hold, or that delete with it.
             statements.push_back(
                 "CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES "
                 "UNIT_ATTENTION(UNIT_ID) " +
                 pick<std::string>(random, {"DISABLE", "ON DELETE CASCADE", "ON DELETE SET NULL",
                                            "ENABLE NOVALIDATE"}) +
                 ")");
             statements.push_back("INSERT INTO ATTENTION_NOTE VALUES(1)");
             break;
         case 4:
         case 5: {
             // A killed run renamed it into its backup, and made no new table yet.
             if (number(random, 0, 1) == 1)
                 statements.push_back("CREATE TABLE ATTENTION_NOTE(UNIT_ID NUMBER(38) REFERENCES "
                                      "UNIT_ATTENTION(UNIT_ID))");
             statements.push_back("ALTER TABLE UNIT_ATTENTION RENAME TO " + backupNameOfNow());
             break;
         }
         default:
             break;
         }
         return statements;
     }},
    {"a type correction stopped half-way",
     [](Random& random, testing::TestDatabase&) {
         const std::string table = pick<std::string>(random, {"UNIT_POWER", "PROFILE_POWER"});
         std::vector<std::string> all = {"ALTER TABLE " + table + " ADD (POWER_ FLOAT(48))",
                                         "UPDATE " + table + " SET power_ = power",
                                         "ALTER TABLE " + table + " DROP (POWER)",
                                         "ALTER TABLE " + table + " ADD (POWER FLOAT(48))",
                                         "UPDATE " + table + " SET power = power_"};
         all.resize(static_cast<std::size_t>(number(random, 1, static_cast<int>(all.size()))));
         return all;
     }},
    {"a constraint disabled or not validated",
     [](Random& random, testing::TestDatabase& database) {
         const std::string table = randomTable(random, database);
         const std::string constraint = randomConstraint(random, database, table);
         const std::string state = pick<std::string>(random, {"DISABLE", "ENABLE NOVALIDATE"});
         return pick<std::vector<std::string>>(
             random,
             {{"ALTER TABLE \"" + table + "\" DISABLE CONSTRAINT \"" + constraint + "\""},
              {"ALTER TABLE \"" + table + "\" DISABLE CONSTRAINT \"" + constraint + "\"",
               "ALTER TABLE \"" + table + "\" ENABLE NOVALIDATE CONSTRAINT \"" + constraint + "\""},
              {"ALTER TABLE TYPE_TASK ADD CONSTRAINT UQ_TT_ACCESS UNIQUE (ACCESS_) DISABLE"},
              {"ALTER TABLE TYPE_UNIT ADD (TASK_ID NUMBER(38) DEFAULT 999 CONSTRAINT FK_TU_TASK "
               "REFERENCES TYPE_TASK(TYPE_ID) " +
               state + ")"},
              {"ALTER TABLE TYPE_UNIT ADD CONSTRAINT CK_TU_ID CHECK (TYPE_ID < " +
               std::to_string(number(random, 100, 400)) + ") " + state},
              {"ALTER TABLE TYPE_TASK ADD (EXTRA NUMBER(38))",
               "ALTER TABLE TYPE_TASK ADD CONSTRAINT NN_TT_EXTRA CHECK (EXTRA IS NOT NULL) " +
                   state},
              {"CREATE TABLE EXTRA_NN(A NUMBER(38) CONSTRAINT NN_EXTRA_A NOT NULL DISABLE, B "
               "NUMBER(38) CONSTRAINT PK_EXTRA_NN PRIMARY KEY " +
                   state + ")",
               "INSERT INTO EXTRA_NN VALUES(NULL, 1)"}});
     }},
    {"a delete rule",
     [](Random& random, testing::TestDatabase&) {
         const std::string rule = pick<std::string>(random, {"CASCADE", "SET NULL"});
         const std::string n = std::to_string(number(random, 1, 99999));
         return pick<std::vector<std::string>>(
             random,
             {{"CREATE TABLE EXTRA" + n +
                   "(ID NUMBER(38) REFERENCES TYPE_UNIT(TYPE_ID) ON DELETE " + rule +
                   ", UNIT_ID NUMBER(38) REFERENCES UNIT(UNIT_ID) ON DELETE " + rule + ")",
               "INSERT INTO EXTRA" + n + " VALUES(1, NULL)"},
              {"ALTER TABLE TYPE_TASK ADD (TYPE_UNIT_ID NUMBER(38) CONSTRAINT FK_TT_TU REFERENCES "
               "TYPE_UNIT(TYPE_ID) ON DELETE " +
                   rule + ")",
               "UPDATE TYPE_TASK SET TYPE_UNIT_ID = 1"}});
     }},
    {"a view",
     [](Random& random, testing::TestDatabase& database) {
         const std::string table = randomTable(random, database);
         const std::string column = randomColumn(random, database, table);
         const std::string n = std::to_string(number(random, 1, 99999));
         // One named like what a step creates, one over another view, and one left invalid.
         const std::string taken =
             pick<std::string>(random, {"JOURNAL_CORRECT", "SEQ_UNIT_ATTENTION", "UNIT_ATTENTION",
                                        "VECTOR", "DATABASE_INFO", "TAMPER", backupNameOfNow()});
         return pick<std::vector<std::string>>(
             random,
             {{"CREATE VIEW V" + n + " AS SELECT * FROM \"" + table + "\""},
              {"CREATE VIEW V" + n + " AS SELECT \"" + column + "\" FROM \"" + table + "\""},
              {"DROP TABLE " + taken + " CASCADE CONSTRAINTS", "DROP SEQUENCE " + taken,
               "CREATE VIEW " + taken + " AS SELECT * FROM TYPE_UNIT"},
              {"CREATE VIEW V" + n + " AS SELECT * FROM \"" + table + "\"",
               "CREATE VIEW W" + n + " AS SELECT * FROM V" + n},
              {"CREATE TABLE EXTRA_V" + n + "(A NUMBER(38), B NUMBER(38))",
               "CREATE VIEW V" + n + " AS SELECT A FROM EXTRA_V" + n,
               "ALTER TABLE EXTRA_V" + n + " DROP (A)"}});
     }},
    {"a key with fewer columns",
     [](Random& random, testing::TestDatabase&) {
         return pick<std::vector<std::string>>(
             random, {{"ALTER TABLE JOURNAL_COLLAPSE DROP CONSTRAINT PK_JOURNAL_COLLAPSE",
                       "ALTER TABLE JOURNAL_COLLAPSE ADD CONSTRAINT PK_JOURNAL_COLLAPSE PRIMARY "
                       "KEY (UNIT_ID, DATE_TIME)"},
                      {"ALTER TABLE JOURNAL_ONOFF DROP CONSTRAINT PK_JOURNAL_ONOFF"}});
     }},
};

// The schemas a state starts from, made once: the demo's old layout and the demo upgraded.
class Templates {
public:
    Templates() {
        testing::TestDatabase demo("APP", password);
        demo.executeScript(std::string(DBUPDATE_FIXTURES) + "/demo.sql");
        old_ = fileBytes(demo.path());
        runUntilDead(demo, 1 << 30);
        upgraded_ = fileBytes(demo.path());
    }
    const std::string& old() const { return old_; }
    const std::string& upgraded() const { return upgraded_; }

private:
    std::string old_;
    std::string upgraded_;
};

const Templates& templates() {
    static const Templates made;
    return made;
}

// How many changes of each kind took effect, and how many were refused, in this process.
std::map<std::string, std::pair<int, int>> changeCounts;

// Builds the state of `seed` in `database`; returns what was done, for the failure message.
std::string buildState(std::uint32_t seed, testing::TestDatabase& database) {
    Random random(seed);
    const bool fromOld = number(random, 0, 3) == 0;
    {
        std::ofstream file(database.path(), std::ios::binary | std::ios::trunc);
        const std::string& bytes = fromOld ? templates().old() : templates().upgraded();
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::string made = fromOld ? "old layout" : "upgraded";
    ++changeCounts[made].first;
    if (fromOld && number(random, 0, 1) == 0) {
        const int statements = number(random, 1, 400);
        runUntilDead(database, statements);
        made += "; a run that died after " + std::to_string(statements) + " statements";
        ++changeCounts["a run that died"].first;
    }
    const int count = number(random, 0, 4);
    for (int i = 0; i < count; ++i) {
        const Change& change = pick(random, changes);
        made += std::string("; ") + change.kind + ":";
        for (const std::string& statement : change.statements(random, database)) {
            try {
                database.execute({statement});
                made += " [" + statement + "]";
                ++changeCounts[change.kind].first;
            } catch (const std::exception&) {
                made += " [refused: " + statement + "]";
                ++changeCounts[change.kind].second;
            }
        }
    }
    return made;
}

// Standard error without the progress lines of long steps: they count rows the copy does not
// hold, and time.
std::string withoutProgress(const std::string& err) {
    static const std::regex progress(
        R"(dbupdate-cli: .*: [0-9]+ % \([0-9]+ of [0-9]+ rows(, about [0-9]+ s left)?\))");
    std::istringstream in(err);
    std::string kept;
    for (std::string line; std::getline(in, line);)
        if (!std::regex_match(line, progress))
            kept += line + "\n";
    return kept;
}

void checkState(std::uint32_t seed) {
    testing::TestDatabase database("APP", password);
    const std::string made = buildState(seed, database);
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + made);
    QTemporaryDir folder;
    const QString trace = folder.filePath(QStringLiteral("trace.txt"));

    const std::string before = fileBytes(database.path());
    const testing::ConsoleOutput plan = runConsole(database, {"--plan", "--trace", trace});
    EXPECT_EQ(fileBytes(database.path()) == before, true) << "the plan changed the database";
    QFile traced(trace);
    ASSERT_TRUE(traced.open(QIODevice::ReadOnly));
    for (const QByteArray& line : traced.readAll().split('\n')) {
        if (!line.startsWith("database\t"))
            continue;
        const QByteArray text = line.mid(line.indexOf('\t', 9) + 1);
        EXPECT_TRUE(text.startsWith("SELECT ") || text.startsWith("run lock\t"))
            << line.toStdString();
    }
    const testing::ConsoleOutput run = runConsole(database, {});
    EXPECT_EQ(plan.status, run.status);
    EXPECT_EQ(plan.out, run.out);
    EXPECT_EQ(withoutProgress(plan.err), withoutProgress(run.err));
}

int fromEnvironment(const char* name, int otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : otherwise;
}

class PlanDifferential : public ::testing::TestWithParam<int> {};

constexpr int shards = 8;
constexpr int statesPerShard = 25;

TEST_P(PlanDifferential, PlanEqualsRun) {
    const int states = fromEnvironment("DBUPDATE_PLAN_STATES", shards * statesPerShard);
    const auto first = static_cast<std::uint32_t>(fromEnvironment("DBUPDATE_PLAN_SEED", 1));
    int checked = 0;
    for (int i = GetParam(); i < states && !HasFailure(); i += shards, ++checked)
        checkState(first + static_cast<std::uint32_t>(i));
    std::ostringstream kinds;
    for (const auto& [kind, counts] : changeCounts)
        kinds << kind << ": " << counts.first << " done, " << counts.second << " refused; ";
    RecordProperty("states", checked);
    RecordProperty("kinds", kinds.str());
}

INSTANTIATE_TEST_SUITE_P(Shards, PlanDifferential, ::testing::Range(0, shards));

} // namespace
} // namespace dbupdate::cli
