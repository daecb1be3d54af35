// Bounded lock waits: which statements are retried, for how long, and what the stop names.
#include "tests/support/RecordingSink.h"
#include "tests/support/RowsCursor.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/LockWait.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace dbupdate::upgrade {
namespace {

using namespace std::chrono_literals;

const std::string busy =
    "ORA-00054: resource busy and acquire with NOWAIT specified or timeout expired";

using testing::RowsCursor;

// Refuses a statement as locked a given number of times (or always), answers the holder query
// from `holder` or with `holderError`, and records every text sent.
class LockedConnection : public Connection {
public:
    void execute(const std::string& sql) override { answer(sql); }
    std::unique_ptr<Cursor> open(const std::string& sql) override {
        answer(sql);
        if (sql.find("v$locked_object") != std::string::npos) {
            if (!holderError.empty())
                throw DatabaseError(holderError);
            return std::make_unique<RowsCursor>(holder);
        }
        return std::make_unique<RowsCursor>(std::vector<Row>{});
    }
    RunLock lockForUpgrade(std::chrono::seconds) override { return {true, {}}; }

    std::map<std::string, int> refusals; // -1: always
    std::map<std::string, std::string> failures;
    std::vector<Row> holder;
    std::string holderError;
    std::vector<std::string> sent;

private:
    void answer(const std::string& sql) {
        sent.push_back(sql);
        if (auto failure = failures.find(sql); failure != failures.end())
            throw DatabaseError(failure->second);
        auto refused = refusals.find(sql);
        if (refused != refusals.end() && refused->second != 0) {
            if (refused->second > 0)
                --refused->second;
            throw DatabaseError(busy);
        }
    }
};

const LockWaitTimes quick{.budget = 300ms, .ddlWait = 2s, .pause = 10ms};

std::size_t timesSent(const LockedConnection& connection, const std::string& sql) {
    return static_cast<std::size_t>(
        std::count(connection.sent.begin(), connection.sent.end(), sql));
}

TEST(LockWait, SetsAShortDdlTimeoutAndGoesOnWhereTheServerHasNone) {
    LockedConnection connection;
    connection.failures["ALTER SESSION SET DDL_LOCK_TIMEOUT = 2"] = "ORA-02248: invalid option";
    testing::RecordingSink sink;
    LockWaitConnection waiting(connection, sink, {.budget = 60s, .ddlWait = 2s});
    waiting.execute("ALTER TABLE UNIT_POWER ADD(POWER_ FLOAT(48))");
    EXPECT_EQ(connection.sent,
              (std::vector<std::string>{"ALTER SESSION SET DDL_LOCK_TIMEOUT = 2",
                                        "ALTER TABLE UNIT_POWER ADD(POWER_ FLOAT(48))"}));
    // A budget shorter than the DDL wait bounds it.
    LockedConnection second;
    LockWaitConnection shortBudget(second, sink, {.budget = 1s, .ddlWait = 2s});
    EXPECT_EQ(second.sent.front(), "ALTER SESSION SET DDL_LOCK_TIMEOUT = 1");
}

TEST(LockWait, RetriesARefusedStatementWithinTheBudgetAndSaysItWaitsOnce) {
    LockedConnection connection;
    const std::string alter = "ALTER TABLE UNIT_POWER DROP (POWER_)";
    connection.refusals[alter] = 3;
    testing::RecordingSink sink;
    LockWaitConnection waiting(connection, sink, quick);
    waiting.execute(alter);
    EXPECT_EQ(timesSent(connection, alter), 4u);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("UNIT_POWER"), std::string::npos);
}

TEST(LockWait, OtherErrorsAreNeverRetried) {
    LockedConnection connection;
    const std::string alter = "ALTER TABLE UNIT_POWER DROP (POWER_)";
    connection.failures[alter] = "ORA-00904: \"POWER_\": invalid identifier";
    testing::RecordingSink sink;
    LockWaitConnection waiting(connection, sink, quick);
    EXPECT_THROW(waiting.execute(alter), DatabaseError);
    EXPECT_EQ(timesSent(connection, alter), 1u);
    EXPECT_TRUE(sink.notices.empty());
}

struct StopCase {
    const char* name;
    std::vector<Row> holder;
    std::string holderError;
    std::string named; // what the stop must say of the holder; empty: no parenthesis
};

class LockWaitStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(LockWaitStop, NamesTheTableAndTheHolderWhereReadable) {
    LockedConnection connection;
    const std::string update = "UPDATE unit_power SET power_ = power WHERE ROWNUM <= 10";
    connection.refusals[update] = -1;
    connection.holder = GetParam().holder;
    connection.holderError = GetParam().holderError;
    testing::RecordingSink sink;
    LockWaitConnection waiting(connection, sink, quick);
    const auto started = std::chrono::steady_clock::now();
    try {
        waiting.execute(update);
        FAIL() << "the wait never ran out";
    } catch (const LockWaitExceeded& stop) {
        const std::string message = stop.what();
        EXPECT_NE(message.find("UNIT_POWER"), std::string::npos) << message;
        EXPECT_NE(message.find("ORA-00054"), std::string::npos) << message;
        if (GetParam().named.empty())
            EXPECT_EQ(message.find('('), std::string::npos) << message;
        else
            EXPECT_NE(message.find("(" + GetParam().named + ")"), std::string::npos) << message;
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, quick.budget - quick.pause);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5 * quick.budget);
}

INSTANTIATE_TEST_SUITE_P(
    Holders, LockWaitStop,
    ::testing::Values(
        StopCase{"Readable", {{"APP", "collector.exe", "host1"}}, "", "APP, collector.exe, host1"},
        StopCase{"NotGranted", {}, "ORA-00942: table or view does not exist", ""},
        StopCase{"HolderGoneMeanwhile", {}, "", ""},
        StopCase{"FieldsUnknown", {{"APP", std::nullopt, "host1"}}, "", "APP, ?, host1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LockWait, ObjectOfEachStatementForm) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"ALTER TABLE UNIT_POWER ADD(POWER_ FLOAT(48))", "UNIT_POWER"},
        {"alter table \"Unit_Power\" drop (power)", "UNIT_POWER"},
        {"UPDATE profile_power SET power_ = power", "PROFILE_POWER"},
        {"INSERT INTO type_unit(type_id,name) VALUES(1,'x')", "TYPE_UNIT"},
        {"DELETE FROM task WHERE 1 = 0", "TASK"},
        {"CREATE OR REPLACE TRIGGER UNIT_POWER$POWER BEFORE INSERT OR UPDATE OF POWER ON "
         "UNIT_POWER FOR EACH ROW BEGIN :NEW.POWER_ := :NEW.POWER; END;",
         "UNIT_POWER"},
        {"CREATE UNIQUE INDEX DATABASE_INFO_ONE_ROW ON DATABASE_INFO(1)", "DATABASE_INFO"},
        {"CREATE TABLE JOURNAL_CORRECT(UNIT_ID NUMBER(38))", "JOURNAL_CORRECT"},
        {"DROP TRIGGER UNIT_POWER$POWER", "UNIT_POWER$POWER"},
        {"SELECT COUNT(*) FROM user_tables", "USER_TABLES"},
        {"COMMIT", ""},
    };
    for (const auto& [sql, object] : cases)
        EXPECT_EQ(lockedObjectOf(sql), object) << sql;
}

} // namespace
} // namespace dbupdate::upgrade
