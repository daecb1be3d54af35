// A statement cancelled from another thread: it fails with ORA-01013 and undoes only itself.
#include "embedded/Database.h"
#include "embedded/Session.h"
#include "embedded/error/OracleError.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace dbupdate::embedded {
namespace {

namespace fs = std::filesystem;

std::string countOf(Session& session, const std::string& table) {
    auto cursor = session.query("SELECT COUNT(*) FROM " + table);
    std::vector<std::optional<std::string>> row;
    EXPECT_TRUE(cursor->fetch(row));
    return row.at(0).value_or("null");
}

// Runs `statement` while another thread asks the session, again and again, to cancel it;
// returns the error it ended with.
std::string errorWhileCancelled(Session& session, const std::function<void()>& statement) {
    std::atomic<bool> done = false;
    std::thread canceller([&] {
        while (!done.load()) {
            session.cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::string error = "no error";
    try {
        statement();
    } catch (const OracleError& refused) {
        error = refused.what();
    }
    done.store(true);
    canceller.join();
    return error;
}

class Cancel : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = fs::temp_directory_path() /
                ("embedded-cancel-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db");
        fs::remove(file_);
        Database::create(file_);
        Database::createUser(file_, "app", "app");
        auto setup = Database::logon(file_, "app", "app");
        setup->execute("CREATE TABLE T (N NUMBER)");
        setup->execute("CREATE TABLE S (N NUMBER)");
        setup->execute("CREATE TABLE KEPT (N NUMBER)");
        setup->execute("CREATE TABLE W (N NUMBER)");
        setup->execute("INSERT INTO T VALUES (1)");
        for (int doubling = 0; doubling < 11; ++doubling)
            setup->execute("INSERT INTO T SELECT N FROM T");
        for (int n = 1; n <= 8; ++n)
            setup->execute("INSERT INTO S VALUES (" + std::to_string(n) + ")");
        setup->execute("COMMIT");
    }
    void TearDown() override {
        for (const char* suffix : {"", "-lock", "-journal", "-wal", "-shm"})
            fs::remove(file_.string() + suffix);
    }

    fs::path file_;
};

// 2,048 x 2,048 x 8 rows: many seconds of work, so only a cancel ends it soon.
constexpr const char* longCount = "SELECT COUNT(*) FROM T A, T B, S C";

TEST_F(Cancel, StopsTheStatementAndKeepsTheSessionAndItsTransaction) {
    struct Case {
        const char* name;
        std::function<void(Session&)> statement;
    };
    const std::vector<Case> cases = {
        {"a query read through its cursor",
         [](Session& session) {
             auto cursor = session.query(longCount);
             std::vector<std::optional<std::string>> row;
             cursor->fetch(row);
         }},
        {"a query run for nothing but its work",
         [](Session& session) { session.execute(longCount); }},
        // A write runs to its end, as SQLite would otherwise roll back the whole transaction;
        // then it is undone. Its 4 million rows take long enough for a request to come.
        {"a write",
         [](Session& session) { session.execute("INSERT INTO W SELECT COUNT(*) FROM T A, T B"); }},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto session = Database::logon(file_, "app", "app");
        session->execute("INSERT INTO KEPT VALUES (1)");

        EXPECT_EQ(errorWhileCancelled(*session, [&] { testCase.statement(*session); }),
                  "ORA-01013: user requested cancel of current operation");

        EXPECT_EQ(countOf(*session, "W"), "0") << "the cancelled statement is undone";
        EXPECT_EQ(countOf(*session, "KEPT"), "1") << "the open transaction goes on";
        session->execute("INSERT INTO KEPT VALUES (2)");
        session->execute("COMMIT");
        auto other = Database::logon(file_, "app", "app");
        EXPECT_EQ(countOf(*other, "KEPT"), "2");
        other->execute("DELETE FROM KEPT");
        other->execute("COMMIT");
    }
}

TEST_F(Cancel, ARequestWhileNothingRunsIsForgotten) {
    auto session = Database::logon(file_, "app", "app");
    session->cancel();
    EXPECT_NO_THROW(session->execute("INSERT INTO KEPT SELECT N FROM S"));
    EXPECT_EQ(countOf(*session, "KEPT"), "8");
}

} // namespace
} // namespace dbupdate::embedded
