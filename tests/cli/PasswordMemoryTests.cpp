// dbupdate-cli after the sign-in: no UTF-16 copy of a password from DBUPDATE_PASSWORD or from
// the stored setting is left in the process's memory.
#include "cli/ConsoleUpgrade.h"
#include "platform/Environment.h"
#include "provider/ConnectionFactory.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/MemoryCopies.h"
#include "tests/support/TestDatabase.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace dbupdate::cli {
namespace {

TEST(PasswordInMemory, NoCopyIsLeftAfterTheSignIn) {
    if (!testing::memoryScanIsPractical())
        GTEST_SKIP() << "the sanitizer's shadow memory is too large to scan";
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
        const std::string pattern = testing::utf16Of(password);
        ASSERT_EQ(testing::copiesInMemory(pattern), 0) << "the test itself holds a copy";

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
        EXPECT_EQ(testing::copiesInMemory(pattern), 0);
        platform::removeEnvironmentVariable("DBUPDATE_PASSWORD");
    }
}

} // namespace
} // namespace dbupdate::cli
