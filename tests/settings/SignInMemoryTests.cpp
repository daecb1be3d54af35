// The window's sign-in loop: a remembered password that a typed one replaces is wiped, not
// only let go, so that no UTF-16 copy of it stays in the process's memory.
#include "settings/SignIn.h"
#include "tests/settings/support/ScriptedOpener.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/MemoryCopies.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace dbupdate::settings {
namespace {

// The settings file as the dialog leaves it, written by hand: QSettings keeps copies of what
// it reads and writes, which would hide what the sign-in loop leaves.
void writeSettings(const SettingsStore& store, const std::string& password, bool remember) {
    const std::filesystem::path file = store.location().toStdString();
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::permissions(file.parent_path(), std::filesystem::perms::owner_all);
    std::ofstream(file) << "[General]\nDB=orcl\nUser=scott\n"
                        << (remember ? "Pass=" + password + "\nKey=1\n" : "Key=0\n");
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write);
}

// Answers every question with the password "typed", saved as the dialog would save it, or
// not saved, as when the settings cannot be written.
class TypingPrompt : public CredentialsPrompt {
public:
    TypingPrompt(const SettingsStore& store, std::optional<bool> savedRemembered)
        : store_(store), savedRemembered_(savedRemembered) {}

    CredentialsAnswer ask(const CredentialsQuestion&) override {
        if (savedRemembered_)
            writeSettings(store_, "typed", *savedRemembered_);
        return {CredentialSettings{QStringLiteral("orcl"), QStringLiteral("scott"),
                                   QStringLiteral("typed"), savedRemembered_.value_or(true)},
                savedRemembered_ ? std::nullopt : std::optional(SettingsWriteFailure::NotWritable)};
    }

private:
    const SettingsStore& store_;
    std::optional<bool> savedRemembered_;
};

class SilentMessages : public SignInMessages {
public:
    void showWrongCredentials(const QString&) override {}
    void showSettingsNotSaved(const QString&) override {}
};

TEST(SignInMemory, ARememberedPasswordReplacedByATypedOneIsWiped) {
    if (!testing::memoryScanIsPractical())
        GTEST_SKIP() << "the sanitizer's shadow memory is too large to scan";
    struct Case {
        const char* name;
        std::optional<bool> savedRemembered;
    };
    for (const Case& c : {Case{"saved, remembered", true}, Case{"saved, not remembered", false},
                          Case{"not saved", std::nullopt}}) {
        SCOPED_TRACE(c.name);
        const std::string remembered = "Pw" + std::to_string(::getpid()) + "-stale-marker-" +
                                       std::to_string(c.savedRemembered.value_or(2));
        testing::SettingsFile settings;
        writeSettings(settings.store(), remembered, true);
        const std::string pattern = testing::utf16Of(remembered);
        ASSERT_EQ(testing::copiesInMemory(pattern), 0) << "the test itself holds a copy";

        TypingPrompt prompt(settings.store(), c.savedRemembered);
        SilentMessages messages;
        testing::ScriptedOpener accepting("typed");
        EXPECT_NE(SignIn(settings.store(), prompt, messages, accepting.opener()).login(), nullptr);
        ASSERT_EQ(accepting.attempts.size(), 2u);
        EXPECT_EQ(testing::copiesInMemory(pattern), 0);
    }
}

} // namespace
} // namespace dbupdate::settings
