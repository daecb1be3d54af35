// The online type correction on an embedded database while another session writes: every
// acknowledged insert keeps its value, and a session holding a write makes the run wait or stop.
#include "embedded/Database.h"
#include "schema/TypeCorrections.h"
#include "schema/UpgradeRun.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/UnitPowerTable.h"
#include "upgrade/LockWait.h"
#include "upgrade/Query.h"

#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

namespace dbupdate::provider {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

const upgrade::ColumnTypeCorrection correction =
    schema::powerTypeCorrection("UNIT_POWER", "Исправление типа в таблице \"Unit_Power\"");
const std::string line = "Исправление типа в таблице \"Unit_Power\"\tOk";

schema::RunCounts runCorrection(testing::TestDatabase& db, upgrade::StepSink& sink,
                                std::chrono::milliseconds lockWait = upgrade::defaultLockWait) {
    auto connection = db.connect();
    upgrade::Query query(*connection);
    const schema::UpgradeRun run([](upgrade::Upgrade& upgrade) { upgrade.run(correction); });
    return run.run(query, sink, nullptr, lockWait);
}

struct Insert {
    long id;
    std::string error; // empty: acknowledged
};

// Another session inserting and committing a row every 5 ms, as meter collection does, from
// its own thread until it is stopped.
class InsertingSession {
public:
    explicit InsertingSession(testing::TestDatabase& db)
        : session_(embedded::Database::logon(db.path(), db.user(), db.password())) {
        session_->setAutocommit(true);
        writer_ = std::thread([this] { insertUntilStopped(); });
    }
    ~InsertingSession() { stop(); }
    InsertingSession(const InsertingSession&) = delete;
    InsertingSession& operator=(const InsertingSession&) = delete;

    // Waits for the end of an insert that begins after this call, however long the machine
    // takes to get to it.
    Insert nextInsert() {
        std::unique_lock lock(mutex_);
        const std::size_t after = begun_;
        finished_.wait(lock, [&] { return inserts_.size() > after; });
        return inserts_[after];
    }

    std::vector<Insert> stop() {
        stop_ = true;
        if (writer_.joinable())
            writer_.join();
        return inserts_;
    }

private:
    void insertUntilStopped() {
        for (long id = 1000000; !stop_; ++id) {
            {
                const std::lock_guard lock(mutex_);
                ++begun_;
            }
            std::string error;
            try {
                session_->execute("INSERT INTO unit_power(unit_id,power) VALUES(" +
                                  std::to_string(id) + "," + std::to_string(id * 3) + ")");
            } catch (const std::exception& refused) {
                error = refused.what();
            }
            {
                const std::lock_guard lock(mutex_);
                inserts_.push_back({id, error});
            }
            finished_.notify_all();
            std::this_thread::sleep_for(5ms);
        }
    }

    std::unique_ptr<embedded::Session> session_;
    std::mutex mutex_;
    std::condition_variable finished_;
    std::size_t begun_ = 0;
    std::vector<Insert> inserts_;
    std::atomic<bool> stop_ = false;
    std::thread writer_;
};

// At each report between two chunks the run waits for an insert of the other session that
// begins after it: one that only got through once the correction ended would be refused by
// the busy wait, or never end.
class InterleavingSink : public testing::RecordingSink {
public:
    explicit InterleavingSink(InsertingSession& other) : other_(other) {}

    void progress(const upgrade::StepProgress& progress) override {
        if (progress.rowsDone > 0 && progress.rowsDone < progress.rowsTotal)
            betweenChunks.push_back(other_.nextInsert());
    }

    std::vector<Insert> betweenChunks;

private:
    InsertingSession& other_;
};

TEST(OnlineRun, InsertsOfAnotherSessionDuringTheTypeCorrectionKeepTheirValues) {
    testing::TestDatabase db;
    testing::fillUnitPower(db, 10000); // then doubled twice: 40,000 rows, four chunks
    db.execute({"INSERT INTO UNIT_POWER(UNIT_ID,POWER) SELECT UNIT_ID + 10000, POWER + 10000 FROM "
                "UNIT_POWER",
                "INSERT INTO UNIT_POWER(UNIT_ID,POWER) SELECT UNIT_ID + 20000, POWER + 20000 FROM "
                "UNIT_POWER"});
    InsertingSession other(db);
    InterleavingSink sink(other);
    const schema::RunCounts counts = runCorrection(db, sink);
    const Insert afterTheRun = other.nextInsert();
    const std::vector<Insert> inserts = other.stop();

    EXPECT_EQ(sink.lines, Lines{line});
    EXPECT_EQ(counts.bad, 0);
    EXPECT_EQ(db.rows("SELECT data_type, column_id FROM user_tab_columns WHERE table_name = "
                      "'UNIT_POWER' AND column_name = 'POWER'"),
              Lines{"FLOAT\t2"});
    EXPECT_EQ(
        db.rows("SELECT COUNT(*) FROM unit_power WHERE unit_id < 1000000 AND power = unit_id"),
        Lines{"40000"});
    ASSERT_FALSE(sink.betweenChunks.empty()) << "no report between two chunks";
    for (const Insert& insert : sink.betweenChunks)
        EXPECT_EQ(insert.error, "") << "between two chunks, insert " << insert.id;
    EXPECT_EQ(afterTheRun.error, "") << "after the run, insert " << afterTheRun.id;
    std::map<long, std::string> stored;
    for (const std::string& row :
         db.rows("SELECT unit_id, power FROM unit_power WHERE unit_id >= 1000000"))
        stored[std::stol(row.substr(0, row.find('\t')))] = row.substr(row.find('\t') + 1);
    std::size_t acknowledged = 0;
    for (const Insert& insert : inserts) {
        if (insert.error.empty()) {
            ++acknowledged;
            EXPECT_EQ(stored[insert.id], std::to_string(insert.id * 3)) << insert.id;
        } else {
            EXPECT_EQ(insert.error.rfind("ORA-", 0), 0u) << insert.error;
            EXPECT_EQ(stored.count(insert.id), 0u) << insert.id;
        }
    }
    EXPECT_EQ(stored.size(), acknowledged);
}

// Keys the ranges cannot walk evenly, or at all: every value still reaches the new column.
TEST(OnlineRun, EveryValueIsCopiedWhateverTheKeysHold) {
    struct Case {
        std::string name;
        std::vector<std::string> keys; // statements that move the keys of 0 to 29,999
    };
    const std::vector<Case> cases = {
        {"keys negative, far apart, repeated past a chunk, and NULL",
         {"UPDATE UNIT_POWER SET UNIT_ID = -UNIT_ID WHERE UNIT_ID < 1000",
          "UPDATE UNIT_POWER SET UNIT_ID = UNIT_ID * 1000000000000 WHERE UNIT_ID BETWEEN 1000 AND "
          "1999",
          "UPDATE UNIT_POWER SET UNIT_ID = 777 WHERE UNIT_ID BETWEEN 10000 AND 24999",
          "UPDATE UNIT_POWER SET UNIT_ID = NULL WHERE UNIT_ID BETWEEN 29990 AND 29999"}},
        {"a key too long to step by",
         {"UPDATE UNIT_POWER SET UNIT_ID = 12345678901234567890123 WHERE UNIT_ID = 5"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testing::TestDatabase db;
        testing::fillUnitPower(db, 30000);
        std::vector<std::string> statements = {
            "ALTER TABLE UNIT_POWER DROP CONSTRAINT PK_UNIT_POWER",
            "CREATE INDEX IX_UNIT_POWER ON UNIT_POWER(UNIT_ID)"};
        statements.insert(statements.end(), test.keys.begin(), test.keys.end());
        db.execute(statements);
        testing::RecordingSink sink;
        EXPECT_EQ(runCorrection(db, sink).bad, 0);
        EXPECT_EQ(sink.lines, Lines{line});
        EXPECT_EQ(db.rows("SELECT data_type FROM user_tab_columns WHERE table_name = "
                          "'UNIT_POWER' AND column_name = 'POWER'"),
                  Lines{"FLOAT"});
        EXPECT_EQ(db.rows("SELECT COUNT(*), COUNT(DISTINCT power), SUM(power) FROM unit_power"),
                  Lines{"30000\t30000\t449985000"});
    }
}

// A DBA's session watching the run: at each of the run's progress reports it reads, through
// its own logon, what V$SESSION and V$SESSION_LONGOPS show of the run.
class WatchingSink : public testing::RecordingSink {
public:
    explicit WatchingSink(testing::TestDatabase& db)
        : dba_(embedded::Database::logon(db.path(), db.user(), db.password())) {}

    void progress(const upgrade::StepProgress& progress) override {
        if (progress.rowsDone == 0 || progress.rowsDone >= progress.rowsTotal)
            return; // only while rows are still being copied
        rowsDone.push_back(progress.rowsDone);
        sessions.push_back(rows("SELECT module, action FROM v$session WHERE module IS NOT NULL"));
        longops.push_back(rows("SELECT opname, target_desc, units, totalwork, sofar FROM "
                               "v$session_longops"));
    }

    std::vector<std::int64_t> rowsDone;
    std::vector<Lines> sessions;
    std::vector<Lines> longops;

private:
    Lines rows(const std::string& sql) {
        Lines result;
        auto cursor = dba_->query(sql);
        std::vector<std::optional<std::string>> row;
        while (cursor->fetch(row)) {
            std::string line;
            for (const auto& field : row)
                line += (line.empty() ? "" : "\t") + field.value_or("NULL");
            result.push_back(line);
        }
        return result;
    }

    std::unique_ptr<embedded::Session> dba_;
};

TEST(OnlineRun, AnotherSessionSeesTheRunsModuleActionAndProgressDuringTheTypeCorrection) {
    testing::TestDatabase db;
    testing::fillUnitPower(db, 10000); // and again twice: 30,000 rows, three chunks
    db.execute({"INSERT INTO UNIT_POWER(UNIT_ID,POWER) SELECT UNIT_ID + 10000, POWER + 10000 FROM "
                "UNIT_POWER WHERE UNIT_ID < 10000",
                "INSERT INTO UNIT_POWER(UNIT_ID,POWER) SELECT UNIT_ID + 20000, POWER + 20000 FROM "
                "UNIT_POWER WHERE UNIT_ID < 10000"});
    WatchingSink sink(db);
    EXPECT_EQ(runCorrection(db, sink).bad, 0);
    EXPECT_EQ(sink.lines, Lines{line});

    ASSERT_EQ(sink.rowsDone, (std::vector<std::int64_t>{10000, 20000}));
    for (std::size_t i = 0; i < sink.rowsDone.size(); ++i) {
        SCOPED_TRACE(sink.rowsDone[i]);
        EXPECT_EQ(sink.sessions[i], Lines{"dbupdate\tCONVERT UNIT_POWER.POWER"});
        EXPECT_EQ(sink.longops[i], Lines{"CONVERT UNIT_POWER.POWER\tUNIT_POWER\trows\t30000\t" +
                                         std::to_string(sink.rowsDone[i])});
    }
}

// Holds an uncommitted insert into UNIT_POWER for `hold`, or until released, then commits it.
class HeldWrite {
public:
    HeldWrite(testing::TestDatabase& db, std::chrono::milliseconds hold)
        : session_(embedded::Database::logon(db.path(), db.user(), db.password())) {
        session_->execute("INSERT INTO unit_power(unit_id,power) VALUES(5000000,7)");
        holder_ = std::thread([this, hold] {
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, hold, [this] { return release_; });
            session_->execute("COMMIT");
            committed_ = true;
        });
    }
    ~HeldWrite() {
        release();
        holder_.join();
    }
    HeldWrite(const HeldWrite&) = delete;
    HeldWrite& operator=(const HeldWrite&) = delete;

    void release() {
        {
            const std::lock_guard lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
    }
    bool committed() const { return committed_; }

private:
    std::unique_ptr<embedded::Session> session_;
    std::mutex mutex_;
    std::condition_variable released_;
    bool release_ = false;
    std::atomic<bool> committed_ = false;
    std::thread holder_;
};

// Lets the held write go once the run has said that it waits for it: however long the run
// takes to get to the table, it finds the write still held.
class ReleasingSink : public testing::RecordingSink {
public:
    explicit ReleasingSink(HeldWrite& held) : held_(held) {}

    void notice(std::string_view text) override {
        RecordingSink::notice(text);
        held_.release();
    }

private:
    HeldWrite& held_;
};

TEST(OnlineRun, ARunStartedDuringAHeldWriteWaitsSaysSoAndCompletes) {
    testing::TestDatabase db;
    testing::fillUnitPower(db, 1000);
    // Held for half the default wait: a run that never says it waits gets through late.
    HeldWrite held(db, upgrade::defaultLockWait / 2);
    ReleasingSink sink(held);
    EXPECT_EQ(runCorrection(db, sink).bad, 0);
    EXPECT_EQ(sink.lines, Lines{line});
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("UNIT_POWER"), std::string::npos) << sink.notices[0];
    EXPECT_EQ(db.rows("SELECT power FROM unit_power WHERE unit_id = 5000000"), Lines{"7"});
}

TEST(OnlineRun, AWriteHeldPastTheLockWaitStopsTheRunNamingTheTableAndTheNextRunCompletes) {
    testing::TestDatabase db;
    testing::fillUnitPower(db, 1000);
    testing::RecordingSink sink;
    {
        // Held for half the default wait, so that a run waiting by that default rather than by
        // its own second would get through instead of stopping; released once the run stops.
        HeldWrite held(db, upgrade::defaultLockWait / 2);
        try {
            runCorrection(db, sink, 1s);
            FAIL() << "the run did not stop";
        } catch (const upgrade::LockWaitExceeded& stop) {
            EXPECT_FALSE(held.committed()) << "the run stopped only once the write had ended";
            const std::string message = stop.what();
            EXPECT_NE(message.find("UNIT_POWER"), std::string::npos) << message;
            EXPECT_NE(message.find("ORA-00054"), std::string::npos) << message;
            EXPECT_NE(message.find("(" + db.user() + ", "), std::string::npos)
                << "the holding session is named: " << message;
        }
    }
    testing::RecordingSink again;
    EXPECT_EQ(runCorrection(db, again).bad, 0);
    EXPECT_EQ(again.lines, Lines{line});
    EXPECT_EQ(db.rows("SELECT COUNT(*) FROM unit_power WHERE power = unit_id"), Lines{"1000"});
}

} // namespace
} // namespace dbupdate::provider
