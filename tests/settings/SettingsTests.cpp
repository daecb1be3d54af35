// The settings store, what a credentials dialog keeps, connection parameters and the sign-in loop.
#include "provider/ConnectionFactory.h"
#include "provider/ConnectionString.h"
#include "settings/ConnectionParameters.h"
#include "settings/CredentialSettings.h"
#include "settings/SignIn.h"
#include "settings/SignInReasons.h"
#include "tests/settings/support/QtPrinting.h"
#include "tests/settings/support/ScriptedOpener.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/DatabaseError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>

namespace dbupdate::settings {
namespace {

using testing::ConnectionValues;
using testing::ScriptedOpener;
using testing::SettingsFile;

// Lets the tests compare a mode by plain equality: a file of mode 0600 comes back as ReadOwner |
// WriteOwner and nothing else, so a stray group or other bit makes the comparison fail.
QFile::Permissions modeOf(const QString& path) {
    // The "user" bits repeat the owner bits for the current user; only the owner's count here.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

TEST(SettingsStore, KeepsAwkwardTextsExactly) {
    // Each text has something an INI file could take for syntax: separators, quotes, escapes, a
    // type prefix, a comment or section mark, or characters outside ASCII. The null QString comes
    // back equal even if it is read as an empty one, since Qt compares the two as equal; what must
    // not happen is that its key disappears from the map.
    const QStringList texts = {
        QString(),
        QStringLiteral("  blanks around  "),
        QStringLiteral(";Data Source=elsewhere"),
        QStringLiteral("a,b"),
        QStringLiteral("\"quoted\""),
        QStringLiteral("back\\slash"),
        QStringLiteral("@Variant(x)"),
        QStringLiteral("#not a comment"),
        QStringLiteral("[not a section]"),
        QStringLiteral("key=value"),
        QStringLiteral("tab\there"),
        QStringLiteral("Пароль база"),
    };
    for (const QString& text : texts) {
        // A new file for each text, so that a value left by the previous pass cannot hide a failed
        // write.
        SettingsFile file;
        // The same text goes under four keys, so a value that spills over its line would also
        // disturb its neighbours and show up in the comparison of whole maps.
        const SettingValues values = {{Setting::Password, text},
                                      {Setting::User, text},
                                      {Setting::DataSource, text},
                                      {Setting::Remember, text}};
        file.write(values);
        EXPECT_EQ(file.read(), values) << text.toStdString();
    }
}

TEST(SettingsStore, ReadingCreatesNothing) {
    SettingsFile file;
    // An absent file gives an empty map, not a map of empty values; callers can tell "never
    // stored" from "stored empty".
    EXPECT_TRUE(file.read().empty());
    EXPECT_FALSE(QFileInfo::exists(file.configFolder() + QStringLiteral("/Kestrovia")));
}

TEST(SettingsStore, FileAndTheFoldersItCreatesAreOwnerOnly) {
    SettingsFile file;
    const QString folder = file.configFolder() + QStringLiteral("/Kestrovia");
    // This first write has to create the folder as well as the file, so both modes checked next
    // are the store's own choice. The folder needs the execute bit too, or its owner could not
    // enter it.
    file.write({{Setting::Password, QStringLiteral("secret")}});
    EXPECT_EQ(modeOf(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(modeOf(file.store().location()), QFile::ReadOwner | QFile::WriteOwner);

    // A file left readable by others (by an older version or by hand) is closed on next write.
    QFile(file.store().location())
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Writes another key on purpose: the mode must be closed again whichever setting changes, and
    // the password written earlier must still be there, because a write merges into the file and
    // does not replace its contents.
    file.write({{Setting::User, QStringLiteral("scott")}});
    EXPECT_EQ(modeOf(file.store().location()), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(file.read().at(Setting::Password), QStringLiteral("secret"));
}

// Warnings the store gives while `action` runs.
QStringList warningsDuring(const std::function<void()>& action) {
    // A Qt message handler is a plain function pointer, so the lambda below cannot capture the
    // local list and reaches it through this static pointer. Calls must therefore not be nested:
    // the inner one would leave the pointer null for the outer one.
    static QStringList* collected = nullptr;
    QStringList warnings;
    // Set before the handler is installed, since a message may arrive as soon as it is.
    collected = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { collected->append(text); });
    action();
    // The old handler goes back before the pointer is cleared, so that no message can reach the
    // lambda while the pointer is null.
    qInstallMessageHandler(previous);
    collected = nullptr;
    return warnings;
}

TEST(SettingsStore, RememberedPasswordInAFileOthersCanReadIsRefusedWithAWarning) {
    constexpr auto owner = QFile::ReadOwner | QFile::WriteOwner;
    constexpr auto ownerFolder = owner | QFile::ExeOwner;
    struct Case {
        const char* intent;
        // Modes given to the file and its folder after the store has written them.
        QFile::Permissions file, folder;
        // Follows from the file's mode alone: an open folder brings a warning, yet the password is
        // still used when the file itself is owner only.
        bool passwordUsed;
        QStringList warningParts; // each must appear; none expected when empty
    };
    const QString setFileMode = QStringLiteral("set its mode to 0600");
    const QString setFolderMode = QStringLiteral("set the mode of the folder");
    // The third case opens both the file and the folder and expects both pieces of advice, which
    // have to arrive in a single warning.
    const Case cases[] = {
        {"owner only", owner, ownerFolder, true, {}},
        {"file readable by all",
         owner | QFile::ReadGroup | QFile::ReadOther,
         ownerFolder,
         false,
         {setFileMode}},
        {"file readable by the group, folder open",
         owner | QFile::ReadGroup,
         ownerFolder | QFile::ReadOther | QFile::ExeOther,
         false,
         {setFileMode, setFolderMode}},
        {"folder open, file owner only",
         owner,
         ownerFolder | QFile::ReadGroup | QFile::ExeGroup,
         true,
         {setFolderMode}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        SettingsFile file;
        // Written through the store first and loosened afterwards, because a write closes the
        // file's mode again and would undo the case.
        file.write({{Setting::Password, QStringLiteral("secret")},
                    {Setting::User, QStringLiteral("scott")}});
        const QString path = file.store().location();
        const QString folder = QFileInfo(path).absolutePath();
        QFile::setPermissions(path, c.file);
        QFile::setPermissions(folder, c.folder);
        SettingValues read;
        // Only the read is watched, so a warning from the preparation above would not be counted.
        const QStringList warnings = warningsDuring([&] { read = file.read(); });
        EXPECT_EQ(read.count(Setting::Password), c.passwordUsed ? 1u : 0u);
        // Refusing the password must not cost the other settings: the user name is read in every
        // case.
        EXPECT_EQ(read.at(Setting::User), QStringLiteral("scott"));
        if (c.warningParts.isEmpty()) {
            EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
            continue;
        }
        // Fatal on failure, because the checks below take the first element of the list.
        ASSERT_EQ(warnings.size(), 1);
        for (const QString& part : c.warningParts)
            EXPECT_TRUE(warnings.front().contains(part)) << warnings.front().toStdString();
        // The warning names what the operator has to change: the file when the password was
        // refused, the folder when only the folder is open.
        EXPECT_TRUE(warnings.front().contains(c.passwordUsed ? folder : path))
            << warnings.front().toStdString();
        // The warning may end up in a log, so the refused password must not be quoted in it.
        EXPECT_FALSE(warnings.front().contains(QStringLiteral("secret")));
    }
}

// The store reads the file without QSettings; it must read what QSettings reads there.
TEST(SettingsStore, ReadsHandEditedFilesAsQSettingsDoes) {
    // No expected values are listed, because QSettings itself supplies them below. A new sample
    // therefore needs only the file's text. A sample must not contain a NUL byte, since the write
    // below stops there; the "\\0" in these literals is a backslash and a digit.
    const char* const files[] = {
        "[General]\nPass=a,b\nDB=orcl\n",
        "Pass = spaced value  \nUser=\t tabbed\t\n",
        "[General]\nPass=\"quoted, with comma\" tail\nDB=a , b ,c\n",
        "[General]\nPass=x\\\ny\nUser=\"multi\nline\"\n",
        "; comment\n[General]\nPass=semi;colon\nDB=\"semi;quoted\"\n",
        "[general]\nPass=lower section\n[Other]\nUser=not at the top\n",
        "[Other]\nPass=elsewhere\n[ General ]\nDB=db\n",
        "\xEF\xBB\xBF[General]\nPass=after a byte order mark\n",
        "[General]\nPass=\\x41\\102\\q\\x\\0\\x4a4\nUser=\\\"\\\\\\t\\?\\'\n",
        "[General]\nPass=@@at\nUser=@Invalid()\nDB=@String(s\\0t)\nKey=@ByteArray(b)\n",
        "[General]\r\nPass=crlf\r\nDB=x\\\r\ny\r\n",
        "Pass=first\nPass=second\n",
        "[General]\nP%61ss=escaped key\nU%U0073er=wide\nDB\\x=in a group\n",
        "[General]\nPass=\xC3\xA9\xF0\x9F\x98\x80 and \xFF broken\n",
        "[General]\nPass=\"  kept  \"\nUser=a, \"b \", @@c\n",
        "[General\nPass=no closing bracket\nno equals sign\n#hash=value\n",
    };
    for (const char* content : files) {
        SCOPED_TRACE(content);
        SettingsFile file;
        // The file is written by hand here, past the store, so the folder the store would have
        // created has to be made first.
        QDir().mkpath(QFileInfo(file.store().location()).absolutePath());
        QFile raw(file.store().location());
        ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
        raw.write(content);
        raw.close();
        // Both modes are closed to the owner because the store leaves out a password from a file
        // others can read, while QSettings does not look at the mode. Under a loose umask the two
        // results would differ for that reason alone.
        raw.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QFile::setPermissions(QFileInfo(file.store().location()).absolutePath(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        SettingValues expected;
        QSettings settings(file.store().location(), QSettings::IniFormat);
        // Keys QSettings does not find stay out of the map, so the store must leave them out as
        // well and not report them as empty.
        for (const SettingDefinition& definition : settingDefinitions)
            if (settings.contains(definition.valueName)) {
                // QSettings splits an unquoted value at its commas and returns a list: "Pass=a,b"
                // arrives as "a" and "b" and is joined back to "a,b". Calling toString() on a list
                // of several items would give an empty text.
                const QVariant value = settings.value(definition.valueName);
                expected[definition.setting] = value.typeId() == QMetaType::QStringList
                                                   ? value.toStringList().join(QLatin1Char(','))
                                                   : value.toString();
            }
        EXPECT_EQ(file.read(), expected);
    }
}

// Made so that even root cannot write there: a plain file stands where a folder must be.
TEST(SettingsStore, UnusableLocationWritesNothingAndSaysWhy) {
    struct Case {
        const char* intent;
        QString blocked;  // made a plain file, under the test's folder
        QString location; // of the store, under the test's folder
        SettingsWriteFailure expected;
        QString named; // the path the operator is told of, under the test's folder
    };
    // In the first case the folder's path exists as a plain file, so it is opening the settings
    // file that fails. In the second the store has to create "sub" below a plain file, so it fails
    // one step earlier and the message names that folder, not the settings file.
    const Case cases[] = {
        {"the file's folder is a plain file", "/Kestrovia", "/Kestrovia/Tillhaven.conf",
         SettingsWriteFailure::NotWritable, "/Kestrovia/Tillhaven.conf"},
        {"a folder to create is under a plain file", "/Kestrovia", "/Kestrovia/sub/Tillhaven.conf",
         SettingsWriteFailure::FolderNotCreated, "/Kestrovia/sub"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        QTemporaryDir folder;
        QFile plain(folder.path() + c.blocked);
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
        const SettingsStore store = SettingsStore::iniFile(folder.path() + c.location);
        EXPECT_EQ(store.write({{Setting::Password, QStringLiteral("x")}}), c.expected);
        // Reading from the same unusable place is not an error for the caller; it gives no
        // settings.
        EXPECT_TRUE(store.read().empty());
        // Built from the expected failure and not from the returned one, so the wording is checked
        // even when the returned value is wrong.
        const QString reason = settingsNotSavedReason(c.expected, store);
        EXPECT_TRUE(reason.startsWith(QStringLiteral("Настройки подключения не сохранены: ")))
            << reason.toStdString();
        EXPECT_TRUE(
            reason.contains(QStringLiteral("«") + folder.path() + c.named + QStringLiteral("»")))
            << reason.toStdString();
    }

    // A file that cannot be read is left as it is rather than replaced.
    QTemporaryDir folder;
    // Creates a folder at the very path of the settings file, so something exists there but cannot
    // be read as a file. As a write keeps the settings already stored, it has to give up when it
    // cannot read them.
    ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("Kestrovia/Tillhaven.conf")));
    const SettingsStore unreadable =
        SettingsStore::iniFile(folder.path() + QStringLiteral("/Kestrovia/Tillhaven.conf"));
    EXPECT_EQ(unreadable.write({{Setting::Password, QStringLiteral("x")}}),
              SettingsWriteFailure::Unreadable);
}

TEST(SettingsStore, CurrentUserStoreIsInTheUserConfigurationFolder) {
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Without the variable there is no fixed folder to compare with, and the store would point
    // into the real configuration of whoever runs the test.
    if (configHome.isEmpty())
        GTEST_SKIP() << "XDG_CONFIG_HOME is set by CTest";
    const SettingsStore store = SettingsStore::forCurrentUser();
    EXPECT_EQ(store.location(), configHome + QStringLiteral("/Kestrovia/Tillhaven.conf"));
    EXPECT_EQ(store.format(), QSettings::IniFormat);
}

TEST(SettingsStore, CurrentUserStoreOnWindowsIsTheRegistryKeyInNativeFormat) {
    // Only looked at: opened here, that path would be taken for a file in the current folder.
    const SettingsStore store = SettingsStore::forCurrentUser(SettingsPlatform::Windows);
    EXPECT_EQ(store.location(),
              QStringLiteral(R"(HKEY_CURRENT_USER\SOFTWARE\Kestrovia\Tillhaven)"));
    EXPECT_EQ(store.format(), QSettings::NativeFormat);
}

TEST(CredentialSettings, RememberIsTickedOnlyWhenKeyIsOne) {
    // The comparison is exact: " 1" with a leading blank does not tick the box. An empty value and
    // a missing key are separate cases, QString() and std::nullopt.
    const std::vector<std::pair<std::optional<QString>, bool>> cases = {
        {QStringLiteral("1"), true},   {QStringLiteral("0"), false},   {QString(), false},
        {QStringLiteral(" 1"), false}, {QStringLiteral("yes"), false}, {std::nullopt, false},
    };
    for (const auto& [key, ticked] : cases) {
        SettingsFile file;
        // Stored in every case, so that the "absent" case has a file with other settings in it and
        // only the flag missing.
        file.write({{Setting::User, QStringLiteral("scott")}});
        if (key)
            file.write({{Setting::Remember, *key}});
        EXPECT_EQ(CredentialSettings::load(file.store()).remember, ticked)
            << (key ? key->toStdString() : "absent");
    }
}

TEST(CredentialSettings, SaveStoresThePasswordOnlyWhenRemembered) {
    for (bool remember : {true, false}) {
        SettingsFile file;
        // Prepares a provider the dialog knows nothing of, which must survive the save, and an old
        // password, which must not.
        file.write({{Setting::Provider, QStringLiteral("OraOLEDB.Oracle")},
                    {Setting::Password, QStringLiteral("old")}});
        CredentialSettings{QStringLiteral("orcl"), QStringLiteral("scott"),
                           QStringLiteral(" tiger "), remember}
            .save(file.store());
        // Whole maps are compared, so an extra key fails too. With remember off the password key
        // is still expected, but empty: the old value is overwritten, not left in place.
        const SettingValues expected = {
            {Setting::Provider, QStringLiteral("OraOLEDB.Oracle")},
            {Setting::DataSource, QStringLiteral("orcl")},
            {Setting::User, QStringLiteral("scott")},
            {Setting::Password, remember ? QStringLiteral(" tiger ") : QString()},
            {Setting::Remember, remember ? QStringLiteral("1") : QStringLiteral("0")},
        };
        EXPECT_EQ(file.read(), expected) << "remember " << remember;
    }
}

TEST(ConnectionParameters, TypedValuesCannotAddOrChangeKeys) {
    // The fields are provider, password, user and data source, in that order. In the second case
    // the user "scott;Password=x" must come back whole as the user, leaving the password at "pw",
    // and the data source must not switch the provider to MSDASQL.
    const std::vector<ConnectionParameters> cases = {
        {"MSDAORA.1", ";Data Source=elsewhere", "scott", "orcl"},
        {"MSDAORA.1", "pw", "scott;Password=x", "orcl;Provider=MSDASQL"},
        {"MSDAORA.1", "\"'{}}=;", "'quoted'", "\"double\""},
        {"MSDAORA.1", "  blanks kept inside  ", "", ""},
    };
    for (const ConnectionParameters& parameters : cases) {
        // Goes through the provider's own parser, so the test checks what quoting achieves on the
        // receiving side and does not fix how it is written. The parser's keys are in lower case.
        const auto values = provider::parseConnectionString(parameters.connectionString());
        EXPECT_EQ(values.at("provider"), parameters.provider.toStdString());
        // The password is the one value trimmed on its way into the connection string: "  blanks
        // kept inside  " arrives as "blanks kept inside". The others must arrive as typed.
        EXPECT_EQ(values.at("password"), parameters.password.trimmed().toStdString());
        EXPECT_EQ(values.at("user id"), parameters.user.toStdString());
        EXPECT_EQ(values.at("data source"), parameters.dataSource.toStdString());
    }
}

// A message the password occurs in is never shown in part: where a mask fell would tell it.
TEST(ConnectionParameters, FailuresArriveAsDatabaseErrorsWithNothingOfThePassword) {
    struct Case {
        const char* intent;
        QString password;
        std::string thrown;   // "<cs>" stands for the connection string
        bool asDatabaseError; // or as another exception a provider lets through
        std::string expected;
    };
    // In the first case "  in  " is trimmed to "in", which occurs in "invalid", so the text is
    // dropped and only the code ORA-01017 remains. With the password "01017" the code itself would
    // give it away, so even that is left out. A message without the password passes unchanged.
    const Case cases[] = {
        {"short password inside the server's fixed text", "  in  ",
         "ORA-01017: invalid username/password; logon denied", true,
         "ORA-01017 (the message is withheld: it holds the password)"},
        {"password as typed, blanks included", " in ", "ORA-12154: no ' in ' here", true,
         "ORA-12154 (the message is withheld: it holds the password)"},
        {"echoed connection string, no code", "  hunter2  ", "cannot connect with <cs>", false,
         "The message of this error is withheld: it holds the password"},
        {"the code itself would show the password", "01017", "ORA-01017: invalid", true,
         "The message of this error is withheld: it holds the password"},
        {"message without the password", "hunter2", "ORA-01017: invalid username/password", true,
         "ORA-01017: invalid username/password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        const ConnectionParameters parameters{"MSDAORA.1", c.password, "scott", "orcl"};
        // Plays a provider that always fails. The connection string it may echo holds the trimmed
        // password, "hunter2" for "  hunter2  ", so looking for the typed form alone would miss
        // it.
        const ConnectionOpener opener =
            [&](const std::string& connectionString) -> std::unique_ptr<upgrade::Connection> {
            std::string text = c.thrown;
            if (auto at = text.find("<cs>"); at != std::string::npos)
                text.replace(at, 4, connectionString);
            // Both kinds have to leave connect() as DatabaseError; another type would pass the
            // handler below and fail the test.
            if (c.asDatabaseError)
                throw upgrade::DatabaseError(text);
            throw std::runtime_error(text);
        };
        try {
            parameters.connect(opener);
            ADD_FAILURE() << "the connection opened";
        } catch (const upgrade::DatabaseError& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
}

// A dialog stand-in: shows what the settings hold, saves on close as TFormPassword does.
class ScriptedPrompt : public CredentialsPrompt {
public:
    // Keeps references only: the store and the trace must outlive the prompt. Sharing one trace
    // with the messages and the opener is what lets a test check the order of dialogs, boxes and
    // attempts.
    ScriptedPrompt(const SettingsStore& store, std::vector<std::string>& trace)
        : store_(store), trace_(trace) {}

    // Records the reason, shows either the values the question carries or those in the store, and
    // then plays the next scripted answer. The result holds that answer together with the outcome
    // of saving.
    CredentialsAnswer ask(const CredentialsQuestion& question) override {
        failures.push_back(question.failure);
        CredentialSettings shown =
            question.shown ? *question.shown : CredentialSettings::load(store_);
        // Gives "ask orcl/scott/stale remembered" for a filled dialog and "ask //" for one with
        // nothing in it.
        trace_.push_back("ask " + shown.dataSource.toStdString() + "/" + shown.user.toStdString() +
                         "/" + shown.password.toStdString() +
                         (shown.remember ? " remembered" : ""));
        if (answers.empty())
            ADD_FAILURE() << "asked once more than scripted";
        // Copied before it is taken off the queue. When the script has run out, the answer counts
        // as Cancel, so that the sign-in loop ends instead of asking for ever.
        std::optional<CredentialSettings> answer = answers.empty() ? std::nullopt : answers.front();
        if (!answers.empty())
            answers.pop_front();
        // Saves on Cancel too, in which case the values shown are written back.
        const auto notSaved = (answer ? *answer : shown).save(store_);
        return {answer, notSaved};
    }

    // Answers in the order they are given; an empty optional stands for Cancel.
    std::deque<std::optional<CredentialSettings>> answers;
    // The reason each dialog was shown with.
    std::vector<QString> failures;

private:
    const SettingsStore& store_;
    std::vector<std::string>& trace_;
};

// Notes in the shared trace that a box appeared and keeps its text apart, so that the expected
// traces do not depend on wording.
class RecordingMessages : public SignInMessages {
public:
    explicit RecordingMessages(std::vector<std::string>& trace) : trace_(trace) {}
    void showWrongCredentials(const QString& reason) override {
        trace_.push_back("wrong credentials");
        reasons.push_back(reason);
    }
    void showSettingsNotSaved(const QString& reason) override {
        trace_.push_back("not saved");
        reasons.push_back(reason);
    }

    std::vector<QString> reasons;

private:
    std::vector<std::string>& trace_;
};

// Data source and user are fixed, so the scripted answers differ only in the password and the
// remember flag.
CredentialSettings typed(const char* password, bool remember) {
    return {QStringLiteral("orcl"), QStringLiteral("scott"), QString::fromUtf8(password), remember};
}

// One sign-in from start to end: what is stored before it, what the user answers, the events
// expected in order, and whether a connection comes out.
struct SignInCase {
    const char* name;
    SettingValues stored;
    std::vector<std::optional<CredentialSettings>> answers;
    std::vector<std::string> trace;
    bool connected;
};

TEST(SignIn, AsksConnectsAndRetriesAsTheSettingsSay) {
    const std::optional<CredentialSettings> cancel;
    const SettingValues remembered = {{Setting::Remember, QStringLiteral("1")},
                                      {Setting::Password, QStringLiteral("stale")},
                                      {Setting::User, QStringLiteral("scott")},
                                      {Setting::DataSource, QStringLiteral("orcl")}};
    const SettingValues askFirst = {{Setting::Remember, QStringLiteral("0")},
                                    {Setting::User, QStringLiteral("scott")},
                                    {Setting::DataSource, QStringLiteral("orcl")}};
    // The stored password is already the accepted one, so a single attempt without a dialog shows
    // which provider was used.
    SettingValues otherProvider = remembered;
    otherProvider[Setting::Provider] = QStringLiteral("OraOLEDB.Oracle");
    otherProvider[Setting::Password] = QStringLiteral("good");
    SettingValues neitherFlag = remembered;
    neitherFlag[Setting::Remember] = QStringLiteral("yes");
    neitherFlag[Setting::Password] = QStringLiteral("good");

    // With "0" stored, a failed attempt brings no message box, and the retry dialog's answer is
    // not tried directly: the loop starts over with the first dialog. So of "bad", "lost" and
    // "good" the second never appears in a connect entry. With "1" stored, the dialog after the
    // box leads straight to the next attempt.
    const std::vector<SignInCase> cases = {
        {"first start connects with defaults, then asks without a message",
         {},
         {cancel},
         {"connect MSDAORA.1 ''@", "ask //"},
         false},
        {"a wrong remembered password gives the message, then the filled dialog",
         remembered,
         {typed("good", true)},
         {"connect MSDAORA.1 'stale'scott@orcl", "wrong credentials",
          "ask orcl/scott/stale remembered", "connect MSDAORA.1 'good'scott@orcl"},
         true},
        {"\"0\" asks first and connects with the typed password though it is not kept",
         askFirst,
         {typed("good", false)},
         {"ask orcl/scott/", "connect MSDAORA.1 'good'scott@orcl"},
         true},
        {"after a failure with \"0\" the retry dialog is followed by the first one again",
         askFirst,
         {typed("bad", false), typed("lost", false), typed("good", false)},
         {"ask orcl/scott/", "connect MSDAORA.1 'bad'scott@orcl", "ask orcl/scott/",
          "ask orcl/scott/", "connect MSDAORA.1 'good'scott@orcl"},
         true},
        {"Cancel in the first dialog makes no attempt",
         askFirst,
         {cancel},
         {"ask orcl/scott/"},
         false},
        {"the stored provider is used verbatim",
         otherProvider,
         {},
         {"connect OraOLEDB.Oracle 'good'scott@orcl"},
         true},
        {"a flag other than \"0\" or \"1\" connects without asking",
         neitherFlag,
         {},
         {"connect MSDAORA.1 'good'scott@orcl"},
         true},
        {"attempts go on until the password is right",
         remembered,
         {typed("bad1", true), typed("bad2", true), typed("good", true)},
         {"connect MSDAORA.1 'stale'scott@orcl", "wrong credentials",
          "ask orcl/scott/stale remembered", "connect MSDAORA.1 'bad1'scott@orcl",
          "wrong credentials", "ask orcl/scott/bad1 remembered",
          "connect MSDAORA.1 'bad2'scott@orcl", "wrong credentials",
          "ask orcl/scott/bad2 remembered", "connect MSDAORA.1 'good'scott@orcl"},
         true},
    };

    for (const SignInCase& signInCase : cases) {
        SCOPED_TRACE(signInCase.name);
        SettingsFile file;
        file.write(signInCase.stored);
        std::vector<std::string> trace;
        ScriptedPrompt prompt(file.store(), trace);
        prompt.answers.assign(signInCase.answers.begin(), signInCase.answers.end());
        RecordingMessages messages(trace);
        ScriptedOpener accepting("good");
        // Writes the attempt to the trace before passing it on, so that refused attempts are
        // recorded as well. Parsing the string first shows what a provider would receive.
        const ConnectionOpener opener = [&](const std::string& connectionString) {
            // A copy that can be changed, because operator[] adds missing keys as empty texts.
            ConnectionValues values = provider::parseConnectionString(connectionString);
            trace.push_back("connect " + values["provider"] + " '" + values["password"] + "'" +
                            values["user id"] + "@" + values["data source"]);
            return accepting.opener()(connectionString);
        };

        SignIn signIn(file.store(), prompt, messages, opener);
        const bool connected = signIn.login() != nullptr;

        EXPECT_EQ(trace, signInCase.trace);
        EXPECT_EQ(connected, signInCase.connected);
        // Answers left over mean that fewer dialogs appeared than the case describes.
        EXPECT_TRUE(prompt.answers.empty());
        if (connected) {
            EXPECT_EQ(signIn.user(), QStringLiteral("scott"));
        }
    }
}

TEST(SignIn, SettingsThatCannotBeReadAreNamedInTheFirstDialog) {
    struct Case {
        const char* name;
        // Puts something unreadable at the path of the settings file before the sign-in starts.
        std::function<void(const QString& file)> spoil;
        QString reasonStart;
    };
    const std::vector<Case> cases = {
        {"a folder", [](const QString& file) { QDir().mkpath(file); },
         QStringLiteral("Настройки подключения не прочитаны: «")},
        {"garbage",
         [](const QString& file) {
             QDir().mkpath(QFileInfo(file).absolutePath());
             QFile raw(file);
             ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
             // The literal is split because "E" is a hexadecimal digit and would otherwise be read
             // as part of the \x7f escape.
             raw.write("\x7f"
                       "ELF\x02[\x01\n");
         },
         QStringLiteral("В файле настроек «")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile file;
        c.spoil(file.store().location());
        std::vector<std::string> trace;
        ScriptedPrompt prompt(file.store(), trace);
        prompt.answers.assign({typed("good", false)});
        RecordingMessages messages(trace);
        ScriptedOpener accepting("good");
        // Unreadable settings do not stop the sign-in: the typed password still leads to a
        // connection.
        EXPECT_NE(SignIn(file.store(), prompt, messages, accepting.opener()).login(), nullptr);
        ASSERT_FALSE(prompt.failures.empty());
        EXPECT_TRUE(prompt.failures[0].startsWith(c.reasonStart))
            << prompt.failures[0].toStdString();
        EXPECT_TRUE(prompt.failures[0].contains(
            QDir::toNativeSeparators(QFileInfo(file.store().location()).absoluteFilePath())));
    }
}

TEST(SignIn, SettingsThatCannotBeWrittenAreToldAndWhatWasTypedIsUsed) {
    struct Case {
        const char* name;
        std::vector<std::optional<CredentialSettings>> answers;
        std::vector<std::string> trace;
    };
    // As nothing can be stored, the second dialog can show "bad" only because the question carries
    // the last typed values; loading them from the store would give "ask //". The second save
    // fails as well, yet "not saved" appears once in the trace.
    const std::vector<Case> cases = {
        {"the typed values reach the attempt though nothing keeps them",
         {typed("good", true)},
         {"connect MSDAORA.1 ''@", "ask //", "not saved", "connect MSDAORA.1 'good'scott@orcl"}},
        {"a retry shows what was typed last, and the reason is told once",
         {typed("bad", false), typed("good", false)},
         {"connect MSDAORA.1 ''@", "ask //", "not saved", "connect MSDAORA.1 'bad'scott@orcl",
          "ask orcl/scott/bad", "connect MSDAORA.1 'good'scott@orcl"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile file;
        // Done before the prompt is used, since it is the prompt's save that has to fail.
        file.makeUnwritable();
        std::vector<std::string> trace;
        ScriptedPrompt prompt(file.store(), trace);
        prompt.answers.assign(c.answers.begin(), c.answers.end());
        RecordingMessages messages(trace);
        ScriptedOpener accepting("good");
        const ConnectionOpener opener = [&](const std::string& connectionString) {
            ConnectionValues values = provider::parseConnectionString(connectionString);
            trace.push_back("connect " + values["provider"] + " '" + values["password"] + "'" +
                            values["user id"] + "@" + values["data source"]);
            return accepting.opener()(connectionString);
        };

        EXPECT_NE(SignIn(file.store(), prompt, messages, opener).login(), nullptr);
        EXPECT_EQ(trace, c.trace);
        ASSERT_EQ(messages.reasons.size(), 1u);
        EXPECT_TRUE(messages.reasons[0].startsWith(
            QStringLiteral("Настройки подключения не сохранены: нет права записи в файл «")))
            << messages.reasons[0].toStdString();
    }
}

// Through the real provider: the box and the dialog after it get the same reason, its first
// line naming the kind, and nothing of the password.
TEST(SignIn, SaysWhyEachKindOfFailureWithoutThePassword) {
    QTemporaryDir odbc;
    // Leaves an empty driver list behind. With the two variables below pointing into this folder,
    // the drivers and data sources set up on the machine are not found, and the case without an
    // Oracle driver gives the same result everywhere.
    QFile(odbc.filePath(QStringLiteral("odbcinst.ini"))).open(QIODevice::WriteOnly);
    qputenv("ODBCSYSINI", odbc.path().toUtf8());
    qputenv("ODBCINI", odbc.filePath(QStringLiteral("odbc.ini")).toUtf8());
    // The database that accepts APP with "secret"; the last two cases open it with other
    // passwords.
    const testing::TestDatabase database("APP", "secret");
    QTemporaryDir folder;
    QFile notes(folder.filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a database");
    notes.close();

    struct Case {
        const char* name;
        QString dataSource, password;
        QString firstLine;
        QString secondLine; // empty: any "ORA-" line
    };
    // The last case uses "denied", a word in the server's own "logon denied", so its second line
    // keeps the code and withholds the text. With "wrong", which does not occur there, the same
    // refusal is shown in full.
    const Case cases[] = {
        {"missing file",
         folder.filePath(QStringLiteral("gone.db")),
         QStringLiteral("pw"),
         QStringLiteral("Файл базы данных не найден."),
         {}},
        {"a file that is not a database",
         notes.fileName(),
         QStringLiteral("pw"),
         QStringLiteral("Файл найден, но не открывается как база данных."),
         {}},
        {"no Oracle driver or data source", QStringLiteral("ORCL"), QStringLiteral("pw"),
         QStringLiteral("Не найдены ни драйвер ODBC для Oracle, ни источник данных ODBC с таким "
                        "именем."),
         QStringLiteral("ORA-12154: TNS:could not resolve the connect identifier specified")},
        {"a wrong password", QString::fromStdString(database.path().string()),
         QStringLiteral("wrong"), QStringLiteral("Сервер отклонил имя пользователя или пароль."),
         QStringLiteral("ORA-01017: invalid username/password; logon denied")},
        {"a wrong password that the server's text holds",
         QString::fromStdString(database.path().string()), QStringLiteral("denied"),
         QStringLiteral("Сервер отклонил имя пользователя или пароль."),
         QStringLiteral("ORA-01017 (the message is withheld: it holds the password)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsFile file;
        // The flag "1" makes the sign-in try the stored values at once, so the failure comes
        // before any dialog.
        file.write({{Setting::Remember, QStringLiteral("1")},
                    {Setting::Password, c.password},
                    {Setting::User, QStringLiteral("APP")},
                    {Setting::DataSource, c.dataSource}});
        std::vector<std::string> trace;
        ScriptedPrompt prompt(file.store(), trace);
        // Cancels the dialog that follows the failure, which ends the loop after one attempt.
        prompt.answers = {std::nullopt};
        RecordingMessages messages(trace);

        EXPECT_EQ(SignIn(file.store(), prompt, messages, provider::openConnection).login(),
                  nullptr);
        ASSERT_EQ(messages.reasons.size(), 1u);
        const QString reason = messages.reasons[0];
        // Compares the whole list: exactly one dialog was shown, and it got the same text as the
        // box.
        EXPECT_EQ(prompt.failures, std::vector<QString>{reason});
        const QStringList lines = reason.split(QLatin1Char('\n'));
        // Fatal, because both lines are taken by index below.
        ASSERT_EQ(lines.size(), 2) << reason.toStdString();
        EXPECT_EQ(lines[0], c.firstLine);
        if (c.secondLine.isEmpty())
            EXPECT_TRUE(lines[1].startsWith(QStringLiteral("ORA-"))) << reason.toStdString();
        else
            EXPECT_EQ(lines[1], c.secondLine);
        EXPECT_FALSE(reason.contains(c.password)) << reason.toStdString();
    }
}

TEST(SignIn, AnyOtherFailureIsToldWithTheProvidersMessage) {
    SettingsFile file;
    file.write(
        {{Setting::Remember, QStringLiteral("1")}, {Setting::Password, QStringLiteral("pw")}});
    std::vector<std::string> trace;
    ScriptedPrompt prompt(file.store(), trace);
    prompt.answers = {std::nullopt};
    RecordingMessages messages(trace);
    // Ignores the connection string and fails with a code that has no explanation of its own, so
    // the general first line is used and the provider's message follows it unchanged.
    const ConnectionOpener opener = [](const std::string&) -> std::unique_ptr<upgrade::Connection> {
        throw upgrade::DatabaseError("ORA-12541: TNS:no listener");
    };
    EXPECT_EQ(SignIn(file.store(), prompt, messages, opener).login(), nullptr);
    EXPECT_EQ(messages.reasons, std::vector<QString>{QStringLiteral(
                                    "Подключение не удалось.\nORA-12541: TNS:no listener")});
}

TEST(SignIn, TypedPasswordIsTrimmedToConnectAndStoredAsTyped) {
    SettingsFile file;
    // With "0" the dialog comes first, so the single attempt checked below is made with the typed
    // password.
    file.write({{Setting::Remember, QStringLiteral("0")}});
    std::vector<std::string> trace;
    ScriptedPrompt prompt(file.store(), trace);
    prompt.answers = {typed("  good  ", true)};
    RecordingMessages messages(trace);
    ScriptedOpener accepting("good");
    ASSERT_NE(SignIn(file.store(), prompt, messages, accepting.opener()).login(), nullptr);
    // Fatal, because the first attempt is read next.
    ASSERT_EQ(accepting.attempts.size(), 1u);
    EXPECT_EQ(accepting.attempts[0]["password"], "good");
    // Trimming belongs to connecting, not to saving: the file keeps the blanks, and a later dialog
    // shows what was typed.
    EXPECT_EQ(file.read().at(Setting::Password), QStringLiteral("  good  "));
}

} // namespace
} // namespace dbupdate::settings

// QSettings and the warnings it is checked for behave as in the programs, inside an application.
int main(int argc, char* argv[]) {
    // Runs first so that GoogleTest takes its own options out of argc and argv before Qt looks at
    // them. The application object below must then live until the tests have finished.
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
