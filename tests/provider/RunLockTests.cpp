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

TEST(EmbeddedRunLock, WriteOfAnotherSessionGivesUpWithBusyAfterItsTimeout) {
    testing::TestDatabase db;
    db.execute({"CREATE TABLE T(N NUMBER(38))"});
    auto upgrading = db.connect();
    ASSERT_TRUE(upgrading->lockForUpgrade(std::chrono::seconds(0)).held);
    auto other = embedded::Database::logon(db.path(), db.user(), db.password());
    try {
        other->execute("INSERT INTO T(N) VALUES(1)");
        FAIL() << "the write did not wait for the upgrade";
    } catch (const std::exception& error) {
        EXPECT_EQ(std::string(error.what()),
                  "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired");
    }
    // Reading is never held up.
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM t"), Lines{"0"});
}

// Runs a hook just before one chosen statement reaches the database.
class PausingConnection : public upgrade::Connection {
public:
    PausingConnection(upgrade::Connection& inner, std::string pauseBefore,
                      std::function<void()> pause)
        : inner_(inner), pauseBefore_(std::move(pauseBefore)), pause_(std::move(pause)) {}
    void execute(const std::string& sql) override {
        if (sql == pauseBefore_)
            pause_();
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
    std::string pauseBefore_;
    std::function<void()> pause_;
};

TEST(EmbeddedRunLock, WriteOfAnotherSessionDuringATypeConversionWaitsAndIsKept) {
    testing::TestDatabase db;
    db.execute({"CREATE TABLE UNIT_POWER(UNIT_ID NUMBER(38),POWER NUMBER(38))",
                "INSERT INTO UNIT_POWER(UNIT_ID,POWER) VALUES(1,10)"});
    const upgrade::ColumnTypeCorrection correction =
        schema::powerTypeCorrection("UNIT_POWER", "Исправление типа в таблице \"Unit_Power\"");

    auto other = embedded::Database::logon(db.path(), db.user(), db.password());
    other->setAutocommit(true); // as another program's connection commits each statement
    std::atomic<bool> written = false;
    std::string writeError;
    std::thread writer;
    auto upgrading = db.connect();
    // Between the sync trigger and the first chunk of the copy.
    PausingConnection paused(*upgrading, correction.copyChunkSql, [&] {
        writer = std::thread([&] {
            try {
                other->execute("UPDATE unit_power SET power = 42 WHERE unit_id = 1");
            } catch (const std::exception& error) {
                writeError = error.what();
            }
            written = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(written) << "the write did not wait for the upgrade";
    });
    testing::RecordingSink sink;
    upgrade::lockForRun(paused, sink);
    upgrade::Query query(paused);
    upgrade::Upgrade upgrade(query, sink);
    upgrade.run(correction);
    EXPECT_EQ(sink.lines, Lines{"Исправление типа в таблице \"Unit_Power\"\tOk"});

    upgrading.reset();
    ASSERT_TRUE(writer.joinable());
    writer.join();
    EXPECT_EQ(writeError, "");
    EXPECT_EQ(db.rows("SELECT power FROM unit_power"), Lines{"42"});
}

} // namespace
} // namespace dbupdate::provider
