// Another session, here or in another process, reads a session's V$ rows while it holds a write.
#include "embedded/Database.h"
#include "embedded/ResultCursor.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dbupdate::embedded {
namespace {

namespace fs = std::filesystem;

using Rows = std::vector<std::string>;

// Each row's fields joined by "|".
Rows rows(Session& session, const std::string& sql) {
    auto cursor = session.query(sql);
    Rows result;
    std::vector<std::optional<std::string>> row;
    while (cursor->fetch(row)) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i)
            line += (i ? "|" : "") + row[i].value_or("NULL");
        result.push_back(line);
    }
    return result;
}

constexpr const char* progress =
    "DECLARE r BINARY_INTEGER := NVL(TO_NUMBER(SYS_CONTEXT('USERENV', 'CLIENT_INFO')), "
    "DBMS_APPLICATION_INFO.SET_SESSION_LONGOPS_NOHINT); s BINARY_INTEGER; BEGIN "
    "DBMS_APPLICATION_INFO.SET_SESSION_LONGOPS(r, s, 'Conversion', 0, 0, {sofar}, 200, "
    "'UNIT_POWER', 'rows'); DBMS_APPLICATION_INFO.SET_CLIENT_INFO(TO_CHAR(r)); END;";

std::string progressCall(int sofar) {
    std::string text = progress;
    text.replace(text.find("{sofar}"), 7, std::to_string(sofar));
    return text;
}

constexpr const char* lockHolder =
    "SELECT s.username, s.module FROM v$locked_object l JOIN user_objects o ON o.object_id = "
    "l.object_id JOIN v$session s ON s.sid = l.session_id WHERE o.object_name = 'UNIT_POWER' "
    "AND s.sid <> SYS_CONTEXT('USERENV', 'SID')";

class SessionViews : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = fs::temp_directory_path() /
                     ("session-views-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        file_ = directory_ / "test.db";
        Database::create(file_);
        Database::createUser(file_, "APP", "app");
        auto setup = Database::logon(file_, "APP", "app");
        setup->execute("CREATE TABLE UNIT_POWER(ID NUMBER, POWER NUMBER)");
        setup->execute("COMMIT");
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path directory_;
    fs::path file_;
};

TEST_F(SessionViews, AnotherSessionSeesModuleProgressAndTheLockWhileTheWriteIsOpen) {
    auto run = Database::logon(file_, "APP", "app");
    auto reader = Database::logon(file_, "APP", "app");
    run->execute("BEGIN DBMS_APPLICATION_INFO.SET_MODULE('dbupdate', 'Conversion'); END;");
    run->execute(progressCall(50));
    run->execute("INSERT INTO UNIT_POWER VALUES(1, 2)");

    const std::string runSid = rows(*run, "SELECT SYS_CONTEXT('USERENV', 'SID') FROM DUAL").at(0);
    EXPECT_EQ(rows(*reader, "SELECT module, action, client_info, username FROM v$session WHERE "
                            "sid = " +
                                runSid),
              Rows{"dbupdate|Conversion|1|APP"});
    EXPECT_EQ(rows(*reader, "SELECT COUNT(*) FROM v$session"), Rows{"2"});
    EXPECT_EQ(rows(*reader, "SELECT opname, target_desc, sofar, totalwork, units FROM "
                            "v$session_longops WHERE sid = " +
                                runSid),
              Rows{"Conversion|UNIT_POWER|50|200|rows"});
    EXPECT_EQ(rows(*reader, lockHolder), Rows{"APP|dbupdate"});
    // The run's own view of the lock leaves itself out.
    EXPECT_EQ(rows(*run, lockHolder), Rows{});

    // The same row moves on; the commit ends the lock.
    run->execute(progressCall(120));
    run->execute("COMMIT");
    EXPECT_EQ(rows(*reader, "SELECT sofar FROM v$session_longops"), Rows{"120"});
    EXPECT_EQ(rows(*reader, lockHolder), Rows{});

    run.reset();
    EXPECT_EQ(rows(*reader, "SELECT COUNT(*) FROM v$session"), Rows{"1"});
    EXPECT_EQ(rows(*reader, "SELECT COUNT(*) FROM v$session_longops"), Rows{"0"});
}

TEST_F(SessionViews, AKilledProcessesSessionDisappears) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        auto session = Database::logon(file_, "APP", "app");
        session->execute("BEGIN DBMS_APPLICATION_INFO.SET_MODULE('victim', 'holding'); END;");
        session->execute("INSERT INTO UNIT_POWER VALUES(1, 2)");
        const char done = 1;
        [[maybe_unused]] const auto written = ::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char done = 0;
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::close(ready[0]);

    auto reader = Database::logon(file_, "APP", "app");
    EXPECT_EQ(rows(*reader, "SELECT module, action FROM v$session WHERE module IS NOT NULL"),
              Rows{"victim|holding"});
    EXPECT_EQ(rows(*reader, lockHolder), Rows{"APP|victim"});

    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(rows(*reader, "SELECT COUNT(*) FROM v$session"), Rows{"1"});
    EXPECT_EQ(rows(*reader, lockHolder), Rows{});
}

// The side file is only what the views show: one that is not a database leaves every session
// working, each seeing itself.
TEST_F(SessionViews, ASideFileThatIsNoDatabaseCostsTheViewsOnly) {
    {
        std::ofstream garbage(file_.string() + "-sessions", std::ios::binary | std::ios::trunc);
        garbage << std::string(4096, 'x');
    }
    auto first = Database::logon(file_, "APP", "app");
    auto second = Database::logon(file_, "APP", "app");
    first->execute("BEGIN DBMS_APPLICATION_INFO.SET_MODULE('dbupdate', 'step'); END;");
    EXPECT_EQ(rows(*first, "SELECT module FROM v$session"), Rows{"dbupdate"});
    EXPECT_EQ(rows(*second, "SELECT COUNT(*) FROM v$session"), Rows{"1"});
    first->execute("INSERT INTO UNIT_POWER VALUES(1, 2)");
    first->execute("COMMIT");
    EXPECT_EQ(rows(*second, "SELECT COUNT(*) FROM unit_power"), Rows{"1"});
}

} // namespace
} // namespace dbupdate::embedded
