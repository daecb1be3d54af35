// Each program switches core dumps off for itself before it can hold a password.
#include "embedded/Database.h"

#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <pty.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The soft core-file limit of `process` as /proc shows it ("unlimited", "0", ...).
std::string coreLimitOf(pid_t process) {
    std::ifstream limits("/proc/" + std::to_string(process) + "/limits");
    for (std::string line; std::getline(limits, line);)
        if (line.rfind("Max core file size", 0) == 0) {
            std::istringstream fields(line.substr(std::string("Max core file size").size()));
            std::string soft;
            fields >> soft;
            return soft;
        }
    return "";
}

TEST(CoreDumps, EveryProgramSwitchesThemOffForItself) {
    rlimit limit{};
    getrlimit(RLIMIT_CORE, &limit);
    if (limit.rlim_max == 0)
        GTEST_SKIP() << "core files are off for this whole session";
    // Raised here, not in the child, so the child cannot be seen with the old limit.
    const rlimit original = limit;
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &limit), 0);
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string base = folder.path().toStdString();
    const std::string database = base + "/test.db";
    dbupdate::embedded::Database::create(database);

    // Each waits for a password on its terminal, or in the credentials dialog.
    const std::vector<std::vector<std::string>> programs = {
        {DBUPDATE_APP_EXECUTABLE},
        {DBUPDATE_CLI_EXECUTABLE, "--db", database},
        {DBUPDATE_SQL_EXECUTABLE, "--db", database, "--user", "APP"},
    };
    for (const auto& program : programs) {
        SCOPED_TRACE(program.front());
        int master = -1;
        const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("XDG_CONFIG_HOME", base.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            unsetenv("DBUPDATE_PASSWORD");
            std::vector<char*> arguments;
            for (const std::string& argument : program)
                arguments.push_back(const_cast<char*>(argument.c_str()));
            arguments.push_back(nullptr);
            execv(arguments.front(), arguments.data());
            _exit(127);
        }
        std::string seen;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while ((seen = coreLimitOf(child)) != "0" && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(seen, "0");
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        close(master);
    }
    setrlimit(RLIMIT_CORE, &original);
}

} // namespace
