// dbupdate-cli after the sign-in: no UTF-16 copy of a password from DBUPDATE_PASSWORD or from
// the stored setting is left in the process's memory.
#include "cli/ConsoleUpgrade.h"
#include "platform/Environment.h"
#include "provider/ConnectionFactory.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/TestDatabase.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#define DBUPDATE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DBUPDATE_UNDER_ASAN 1
#endif
#endif

namespace dbupdate::cli {
namespace {

// Places of `pattern` in the heap and the other private writable mappings, but for `pattern`'s
// own buffer.
int copiesInMemory(const std::string& pattern) {
    std::ifstream maps("/proc/self/maps");
    int copies = 0;
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        fields >> range >> permissions >> offset >> device >> inode >> path;
        if (permissions.rfind("rw", 0) != 0 || !(path.empty() || path == "[heap]"))
            continue;
        const auto dash = range.find('-');
        auto* at = reinterpret_cast<const char*>(std::stoull(range.substr(0, dash), nullptr, 16));
        const auto* end =
            reinterpret_cast<const char*>(std::stoull(range.substr(dash + 1), nullptr, 16));
        while (at < end) {
            const void* found = ::memmem(at, std::size_t(end - at), pattern.data(), pattern.size());
            if (!found)
                break;
            if (found != pattern.data())
                ++copies;
            at = static_cast<const char*>(found) + 1;
        }
    }
    return copies;
}

// The password's UTF-16 bytes, made without a QString so that the test holds no copy itself.
std::string utf16Of(const std::string& ascii) {
    std::string bytes;
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

TEST(PasswordInMemory, NoCopyIsLeftAfterTheSignIn) {
#ifdef DBUPDATE_UNDER_ASAN
    GTEST_SKIP() << "the sanitizer's shadow memory is too large to scan";
#endif
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "the stored setting" : "DBUPDATE_PASSWORD");
        const std::string password = "Pw" + std::to_string(::getpid()) + "-unusual-marker-" +
                                     (remembered ? "stored" : "environment");
        testing::TestDatabase database("APP", password);
        testing::SettingsFile settings;
        // Written by hand: QSettings would keep what it wrote, as it keeps what it reads.
        const std::string file = settings.store().location().toStdString();
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file) << "[General]\nDB=" << database.path().string() << "\nUser=APP\n"
                            << (remembered ? "Pass=" + password + "\nKey=1\n" : "");
        std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                               std::filesystem::perms::owner_write);
        if (!remembered)
            platform::setEnvironmentVariable("DBUPDATE_PASSWORD", password);
        const std::string pattern = utf16Of(password);
        ASSERT_EQ(copiesInMemory(pattern), 0) << "the test itself holds a copy";

        std::ostringstream out;
        std::ostringstream err;
        const ConsoleUpgrade program({
            .store = settings.store(),
            .opener = provider::openConnection,
            .run = schema::UpgradeRun::full(),
            .environmentPassword =
                [] {
                    return qEnvironmentVariableIsSet("DBUPDATE_PASSWORD")
                               ? std::optional(qEnvironmentVariable("DBUPDATE_PASSWORD"))
                               : std::nullopt;
                },
            .terminalPassword = [] { return std::nullopt; },
            .out = out,
            .err = err,
        });
        // The empty schema stops the run at its first probe, after the sign-in.
        EXPECT_EQ(program.run({QStringLiteral("dbupdate-cli")}), 2);
        EXPECT_NE(err.str().find("ORA-00942"), std::string::npos) << err.str();
        EXPECT_EQ(copiesInMemory(pattern), 0);
        platform::removeEnvironmentVariable("DBUPDATE_PASSWORD");
    }
}

} // namespace
} // namespace dbupdate::cli
