// A run over an upgraded database decides on a private copy that it has nothing to do, and
// sends the database only the lock and a few SELECT statements; any change still goes the
// probe-by-probe way, with the same lines.
#include "provider/ConnectionFactory.h"
#include "schema/UpgradeRun.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/Cursor.h"
#include "upgrade/Query.h"
#include "upgrade/SchemaCopy.h"
#include "upgrade/TracingConnection.h"

#include <gtest/gtest.h>
#include <sstream>

namespace dbupdate {
namespace {

// Keeps every statement that reaches the database.
class StatementLog : public upgrade::Connection {
public:
    explicit StatementLog(upgrade::Connection& inner) : inner_(inner) {}
    void execute(const std::string& sql) override {
        sent.push_back(sql);
        inner_.execute(sql);
    }
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override {
        sent.push_back(sql);
        return inner_.open(sql);
    }
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override {
        sent.push_back("run lock");
        return inner_.lockForUpgrade(wait);
    }
    std::vector<std::string> sent;

private:
    upgrade::Connection& inner_;
};

struct Outcome {
    std::vector<std::string> lines;
    std::vector<std::string> notices;
    std::vector<std::string> sent;
};

Outcome runOn(const testing::TestDatabase& database, const schema::UpgradeRun& run) {
    auto connection = database.connect();
    StatementLog log(*connection);
    upgrade::Query query(log);
    testing::RecordingSink sink;
    run.run(query, sink);
    return {sink.lines, sink.notices, log.sent};
}

void loadUpgradedDemo(testing::TestDatabase& database) {
    database.executeScript(std::string(DBUPDATE_FIXTURES) + "/demo.sql");
    runOn(database, schema::UpgradeRun::full());
}

const schema::UpgradeRun withShortcut = schema::UpgradeRun::full(provider::openPrivateDatabase);

bool isSelect(const std::string& sql) {
    return sql.rfind("SELECT ", 0) == 0;
}

TEST(NoOpRun, AnUpgradedDatabaseGetsTheLockAndAFewSelectsOnly) {
    testing::TestDatabase database;
    loadUpgradedDemo(database);
    const Outcome probed = runOn(database, schema::UpgradeRun::full());
    const Outcome shortcut = runOn(database, withShortcut);
    EXPECT_TRUE(shortcut.lines.empty());
    EXPECT_EQ(shortcut.lines, probed.lines);
    EXPECT_EQ(shortcut.notices, probed.notices);

    EXPECT_LE(shortcut.sent.size(), std::size_t{upgrade::SchemaCopy::maxQueries + 2});
    ASSERT_FALSE(shortcut.sent.empty());
    EXPECT_EQ(shortcut.sent.front(), "run lock");
    for (std::size_t i = 1; i < shortcut.sent.size(); ++i)
        EXPECT_TRUE(isSelect(shortcut.sent[i])) << shortcut.sent[i];
    // The probe-by-probe run writes no data either: names already there are not set again.
    for (const std::string& sql : probed.sent)
        EXPECT_TRUE(isSelect(sql) || sql == "run lock" ||
                    sql.rfind("BEGIN DBMS_APPLICATION_INFO", 0) == 0 ||
                    sql.rfind("ALTER SESSION", 0) == 0)
            << sql;
}

TEST(NoOpRun, AnEmbeddedDatabaseIsProbedDirectlyEvenWhenTraced) {
    // A local file answers each probe at once; the copy would only add its own cost.
    testing::TestDatabase database;
    loadUpgradedDemo(database);
    int copies = 0;
    const schema::UpgradeRun run = schema::UpgradeRun::full([&](const std::string& user) {
        ++copies;
        return provider::openPrivateDatabase(user);
    });
    struct DiscardedTrace : upgrade::TraceSink {
        void writeLine(std::string_view) override {}
    } trace;
    upgrade::TracingConnection traced(database.connect(), trace, "database");
    upgrade::Query query(traced);
    testing::RecordingSink sink;
    run.run(query, sink);
    EXPECT_EQ(copies, 0);
    EXPECT_TRUE(sink.lines.empty());
}

TEST(NoOpRun, AnyChangeGoesProbeByProbeWithTheSameLines) {
    const std::vector<std::pair<const char*, std::vector<std::string>>> changes = {
        {"one missing column", {"ALTER TABLE TENANT DROP (E_MAIL)"}},
        {"a device type name to set again",
         {"UPDATE type_unit SET name = 'old' WHERE type_id = 56"}},
        {"a trigger that does not compile, which the copy cannot hold",
         {"CREATE OR REPLACE TRIGGER BROKEN BEFORE INSERT ON UNIT_ATTENTION FOR EACH ROW BEGIN "
          "SELECT SEQ_UNIT_ATTENTION.NEXTVAL INTO :NEW.NO_SUCH_ID FROM DUAL; END;"}},
    };
    for (const auto& [name, statements] : changes) {
        SCOPED_TRACE(name);
        testing::TestDatabase probedDatabase;
        testing::TestDatabase shortcutDatabase;
        for (testing::TestDatabase* database : {&probedDatabase, &shortcutDatabase}) {
            loadUpgradedDemo(*database);
            try {
                database->execute(statements);
            } catch (const std::exception&) {
                // A trigger with errors is stored all the same, and refused.
            }
        }
        const Outcome probed = runOn(probedDatabase, schema::UpgradeRun::full());
        const Outcome shortcut = runOn(shortcutDatabase, withShortcut);
        EXPECT_EQ(shortcut.lines, probed.lines);
        EXPECT_EQ(shortcut.notices, probed.notices);
        EXPECT_EQ(shortcutDatabase.rows("SELECT name FROM type_unit ORDER BY type_id"),
                  probedDatabase.rows("SELECT name FROM type_unit ORDER BY type_id"));
        EXPECT_EQ(shortcutDatabase.rows("SELECT column_name FROM user_tab_columns WHERE "
                                        "table_name = 'TENANT' ORDER BY column_id"),
                  probedDatabase.rows("SELECT column_name FROM user_tab_columns WHERE "
                                      "table_name = 'TENANT' ORDER BY column_id"));
        EXPECT_EQ(shortcutDatabase.rows("SELECT name FROM type_unit WHERE type_id = 56"),
                  std::vector<std::string>{"ВТK 560.11"});
        // After the normal path's reads, every probe went to the database.
        EXPECT_GT(shortcut.sent.size(), std::size_t{100});
    }
}

} // namespace
} // namespace dbupdate
