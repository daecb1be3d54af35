// The run history: where it lives, its mode, what a record holds, and reading the last ones.
#include "settings/RunHistory.h"
#include "tests/settings/support/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dbupdate::settings {
namespace {

constexpr QFile::Permissions ownerReadWrite = QFile::ReadOwner | QFile::WriteOwner;
constexpr QFile::Permissions ownerFolder = ownerReadWrite | QFile::ExeOwner;

QFile::Permissions modeOf(const QString& path) {
    // The user bits mirror the owner's for the current user; only the owner, group and
    // others bits tell the mode.
    return QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

TEST(RunHistory, LivesBesideTheSettingsFileOwnerOnly) {
    const testing::SettingsFile settings;
    const RunHistory history = RunHistory::besideSettings(settings.store());
    EXPECT_EQ(QFileInfo(history.location()).absolutePath(),
              QFileInfo(settings.store().location()).absolutePath());

    QTemporaryDir folder;
    const QString nested = folder.filePath("new/deeper/history.jsonl");
    RunRecord record;
    record.program = QStringLiteral("dbupdate-cli");
    ASSERT_EQ(RunHistory(nested).append(record), std::nullopt);
    EXPECT_EQ(modeOf(nested), ownerReadWrite);
    EXPECT_EQ(modeOf(folder.filePath("new/deeper")), ownerFolder);
    EXPECT_EQ(modeOf(folder.filePath("new")), ownerFolder);

    // A file others could read is tightened before it grows.
    QFile(nested).setPermissions(ownerReadWrite | QFile::ReadGroup | QFile::ReadOther);
    ASSERT_EQ(RunHistory(nested).append(record), std::nullopt);
    EXPECT_EQ(modeOf(nested), ownerReadWrite);
    EXPECT_EQ(RunHistory(nested).last(10).size(), 2u);
}

TEST(RunHistory, RecordsHoldTheRunAndTheLastOnesAreReadBackInOrder) {
    QTemporaryDir folder;
    const RunHistory history(folder.filePath("history.jsonl"));
    RunRecord failed;
    failed.program = QStringLiteral("dbupdate install");
    failed.user = QStringLiteral("APP");
    failed.database = QStringLiteral("/srv/meters.db");
    failed.lines = {{"Первый", "Ok"}, {"Второй", "ошибка: ORA-00955: name is already used"}};
    failed.notices = {"Замечание"};
    failed.summary = "Обновление завершено. Успешно: 1. Ошибок: 1. ";
    failed.good = 1;
    failed.bad = 1;
    failed.status = 1;
    RunRecord stopped;
    stopped.program = QStringLiteral("dbupdate-cli");
    stopped.stopped = "ORA-00942: table or view does not exist";
    stopped.status = 2;
    RunRecord upToDate;
    upToDate.program = QStringLiteral("dbupdate-cli");
    upToDate.summary = "";

    ASSERT_EQ(history.append(failed), std::nullopt);
    {
        // A line cut short by a killed program is skipped, not fatal.
        QFile file(history.location());
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("{\"program\":\"dbupd");
        file.write("\n");
    }
    ASSERT_EQ(history.append(stopped), std::nullopt);
    ASSERT_EQ(history.append(upToDate), std::nullopt);

    const std::vector<QJsonObject> all = history.last(10);
    ASSERT_EQ(all.size(), 3u);
    const QJsonObject& first = all[0];
    EXPECT_EQ(first.value("program").toString(), QStringLiteral("dbupdate install"));
    EXPECT_EQ(first.value("user").toString(), QStringLiteral("APP"));
    EXPECT_EQ(first.value("database").toString(), QStringLiteral("/srv/meters.db"));
    EXPECT_TRUE(first.value("start").toString().endsWith(QLatin1Char('Z')));
    EXPECT_TRUE(first.value("end").toString().endsWith(QLatin1Char('Z')));
    const QJsonArray lines = first.value("lines").toArray();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1]["caption"].toString(), QStringLiteral("Второй"));
    EXPECT_EQ(lines[1]["outcome"].toString(),
              QStringLiteral("ошибка: ORA-00955: name is already used"));
    EXPECT_EQ(first.value("notices").toArray().first().toString(), QStringLiteral("Замечание"));
    EXPECT_EQ(first.value("summary").toString(),
              QStringLiteral("Обновление завершено. Успешно: 1. Ошибок: 1. "));
    EXPECT_EQ(first.value("bad").toInt(), 1);
    EXPECT_EQ(first.value("status").toInt(), 1);
    EXPECT_FALSE(first.contains("stopped"));
    EXPECT_EQ(all[1].value("stopped").toString(),
              QStringLiteral("ORA-00942: table or view does not exist"));
    EXPECT_FALSE(all[1].contains("summary"));
    EXPECT_TRUE(all[2].value("summary").isNull()) << "nothing listed";

    const std::vector<QJsonObject> lastTwo = history.last(2);
    ASSERT_EQ(lastTwo.size(), 2u);
    EXPECT_EQ(lastTwo[0].value("status").toInt(), 2);
    EXPECT_TRUE(RunHistory(folder.filePath("missing.jsonl")).last(10).empty());
}

TEST(RunHistory, TellsWhyNothingWasWritten) {
    const testing::SettingsFile settings;
    settings.makeUnwritable();
    const std::optional<QString> failure =
        RunHistory::besideSettings(settings.store()).append(RunRecord{});
    ASSERT_TRUE(failure.has_value());
    EXPECT_TRUE(failure->contains(QStringLiteral("could not"))) << failure->toStdString();
}

} // namespace
} // namespace dbupdate::settings
