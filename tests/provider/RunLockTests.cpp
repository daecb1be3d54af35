// The run lock: the statements sent to an Oracle server, and on an embedded database a second
// upgrade refused and another session's write kept while a type conversion is paused.
#include "provider/OracleRunLock.h"
#include "schema/TypeCorrections.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/Query.h"
#include "upgrade/RunLock.h"
#include "upgrade/Upgrade.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace dbupdate::provider {
namespace {

using Lines = std::vector<std::string>;

// Records every statement; the first one sent fails with `failure` when that is set.
class RecordingConnection : public upgrade::Connection {
public:
    explicit RecordingConnection(std::string failure = {}) : failure_(std::move(failure)) {}
    void execute(const std::string& sql) override {
        executed.push_back(sql);
        if (!failure_.empty())
            throw upgrade::DatabaseError(failure_);
    }
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override {
        throw upgrade::DatabaseError("unexpected query: " + sql);
    }
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override {
        return lockOracleUpgrade(*this, wait);
    }

    Lines executed;

private:
    std::string failure_;
};

const std::string requestBlock =
    "DECLARE lock_handle VARCHAR2(128); lock_status INTEGER; BEGIN "
    "DBMS_LOCK.ALLOCATE_UNIQUE('DBUPDATE_UPGRADE_' || USER, lock_handle); "
    "lock_status := DBMS_LOCK.REQUEST(lock_handle, DBMS_LOCK.X_MODE, 5, FALSE); "
    "IF lock_status = 1 THEN RAISE_APPLICATION_ERROR(-20954, 'upgrade lock is held'); "
    "ELSIF lock_status NOT IN (0, 4) THEN RAISE_APPLICATION_ERROR(-20955, "
    "'DBMS_LOCK.REQUEST returned ' || lock_status); END IF; END;";

TEST(OracleRunLock, OneBlockRequestsAnExclusiveSessionLockAndOnlyATimeoutStopsTheRun) {
    struct Case {
        const char* name;
        std::string failure;
        bool stops;
        Lines notices;
    };
    const std::string noGrant = "ORA-06550: line 1, column 58:\nPLS-00201: identifier "
                                "'DBMS_LOCK' must be declared";
    const Case cases[] = {
        {"granted", "", false, {}},
        {"held by another session", "ORA-20954: upgrade lock is held", true, {}},
        {"no right to DBMS_LOCK",
         noGrant,
         false,
         {"Блокировка обновления недоступна, обновление идёт без неё: не запускайте второе "
          "обновление этой базы данных одновременно (" +
          noGrant + ")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingConnection connection(c.failure);
        testing::RecordingSink sink;
        if (c.stops)
            EXPECT_THROW(upgrade::lockForRun(connection, sink), upgrade::AnotherUpgradeRunning);
        else
            upgrade::lockForRun(connection, sink);
        EXPECT_EQ(connection.executed, Lines{requestBlock});
        EXPECT_EQ(sink.notices, c.notices);
        EXPECT_EQ(sink.lines, Lines{});
    }
}

TEST(EmbeddedRunLock, SecondUpgradeIsRefusedUntilTheFirstConnectionCloses) {
    testing::TestDatabase db;
    auto first = db.connect();
    EXPECT_TRUE(first->lockForUpgrade(std::chrono::seconds(0)).held);
    auto second = db.connect();
    EXPECT_THROW(second->lockForUpgrade(std::chrono::seconds(0)), upgrade::AnotherUpgradeRunning);
    first.reset();
    EXPECT_TRUE(second->lockForUpgrade(std::chrono::seconds(0)).held);
}

TEST(EmbeddedRunLock, OtherSessionsWriteWhileAnUpgradeHoldsTheLock) {
    testing::TestDatabase db;
    db.execute({"CREATE TABLE T(N NUMBER(38))"});
    auto upgrading = db.connect();
    ASSERT_TRUE(upgrading->lockForUpgrade(std::chrono::seconds(0)).held);
    auto other = embedded::Database::logon(db.path(), db.user(), db.password());
    other->setAutocommit(true);
    const auto started = std::chrono::steady_clock::now();
    other->execute("INSERT INTO T(N) VALUES(1)");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM t"), Lines{"1"});
}

// Runs a hook with each statement just before it reaches the database.
class HookedConnection : public upgrade::Connection {
public:
    HookedConnection(upgrade::Connection& inner, std::function<void(const std::string&)> before)
        : inner_(inner), before_(std::move(before)) {}
    void execute(const std::string& sql) override {
        before_(sql);
        inner_.execute(sql);
    }
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override {
        return inner_.open(sql);
    }
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override {
        return inner_.lockForUpgrade(wait);
    }

private:
    upgrade::Connection& inner_;
    std::function<void(const std::string&)> before_;
};

// Another program's writes at each moment of the online type correction: kept, or refused with
// an error; never taken and then lost.
TEST(EmbeddedRunLock, WritesOfAnotherSessionDuringTheTypeCorrectionAreKeptOrRefused) {
    const upgrade::ColumnTypeCorrection correction =
        schema::powerTypeCorrection("UNIT_POWER", "Исправление типа в таблице \"Unit_Power\"");
    struct Write {
        std::string before; // the run's statement it comes right before
        std::string sql;
        std::string error; // the start of the error it gets; empty: it is kept
    };
    const std::vector<Write> writes = {
        {correction.copy.chunkSql, "UPDATE unit_power SET power = 42 WHERE unit_id = 1", ""},
        {correction.copy.chunkSql, "INSERT INTO unit_power(unit_id,power) VALUES(2,77)", ""},
        {correction.retireColumnSql, "INSERT INTO unit_power(unit_id,power) VALUES(3,55)", ""},
        {correction.retireColumnSql, "UPDATE unit_power SET power = 43 WHERE unit_id = 2", ""},
        {correction.renameTempSql, "INSERT INTO unit_power(unit_id,power) VALUES(4,66)",
         "ORA-00904"},
        {correction.renameTempSql, "INSERT INTO unit_power(unit_id) VALUES(4)", "ORA-04098"},
        {correction.dropSyncTriggerSql, "INSERT INTO unit_power(unit_id,power) VALUES(5,88)",
         "ORA-04098"},
    };
    testing::TestDatabase db;
    db.execute({"CREATE TABLE UNIT_POWER(UNIT_ID NUMBER(38),POWER NUMBER(38))",
                "INSERT INTO UNIT_POWER(UNIT_ID,POWER) VALUES(1,10)"});
    auto other = embedded::Database::logon(db.path(), db.user(), db.password());
    other->setAutocommit(true); // as another program's connection commits each statement
    auto upgrading = db.connect();
    std::set<std::string> done;
    HookedConnection writing(*upgrading, [&](const std::string& sql) {
        if (!done.insert(sql).second)
            return;
        for (const Write& write : writes) {
            if (write.before != sql)
                continue;
            std::string error;
            try {
                other->execute(write.sql);
            } catch (const std::exception& refused) {
                error = refused.what();
            }
            if (write.error.empty()) {
                EXPECT_EQ(error, "") << write.sql;
            } else {
                EXPECT_EQ(error.substr(0, write.error.size()), write.error) << write.sql;
            }
        }
    });
    testing::RecordingSink sink;
    upgrade::lockForRun(writing, sink);
    upgrade::Query query(writing);
    upgrade::Upgrade upgrade(query, sink);
    upgrade.run(correction);
    EXPECT_EQ(sink.lines, Lines{"Исправление типа в таблице \"Unit_Power\"\tOk"});
    EXPECT_EQ(db.rows("SELECT unit_id, power FROM unit_power ORDER BY unit_id"),
              (Lines{"1\t42", "2\t43", "3\t55"}));
}

} // namespace
} // namespace dbupdate::provider
