// The run history: one JSON line per run, in an owner-only file beside the settings.
#include "RunHistory.h"

#include "OwnerOnlyFolder.h"
#include "platform/OwnerOnlyFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <deque>

namespace dbupdate::settings {

namespace {

QString fromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

QJsonObject RunRecord::toJson(const QDateTime& end) const {
    QJsonArray listed;
    for (const auto& [caption, outcome] : lines)
        listed.append(QJsonObject{{"caption", fromUtf8(caption)}, {"outcome", fromUtf8(outcome)}});
    QJsonArray remarks;
    for (const std::string& text : notices)
        remarks.append(fromUtf8(text));
    QJsonObject object{
        {"program", program},
        {"start", start.toUTC().toString(Qt::ISODate)},
        {"end", end.toUTC().toString(Qt::ISODate)},
        {"user", user},
        {"database", database},
        {"lines", listed},
        {"notices", remarks},
        {"good", good},
        {"bad", bad},
        {"status", status},
    };
    if (summary)
        object.insert(QStringLiteral("summary"), summary->empty() ? QJsonValue(QJsonValue::Null)
                                                                  : QJsonValue(fromUtf8(*summary)));
    if (stopped)
        object.insert(QStringLiteral("stopped"), fromUtf8(*stopped));
    return object;
}

void RecordingStepSink::appendStep(std::string_view caption) {
    record_.lines.emplace_back(std::string(caption), std::string());
    target_.appendStep(caption);
}

void RecordingStepSink::setOutcome(std::string_view outcome) {
    if (!record_.lines.empty())
        record_.lines.back().second = outcome;
    target_.setOutcome(outcome);
}

void RecordingStepSink::notice(std::string_view text) {
    record_.notices.emplace_back(text);
    target_.notice(text);
}

RunHistory RunHistory::besideSettings(const SettingsStore& store) {
    const QString name = QStringLiteral("Tillhaven-history.jsonl");
    if (store.format() == QSettings::IniFormat)
        return RunHistory(QFileInfo(store.location()).absoluteDir().filePath(name));
    return RunHistory(QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                          .filePath(QStringLiteral("Kestrovia/") + name));
}

std::optional<QString> RunHistory::append(const RunRecord& record) const {
    const QFileInfo info(filePath_);
    if (!createMissingFoldersOwnerOnly(info.absolutePath()))
        return QStringLiteral("the folder %1 could not be created")
            .arg(QDir::toNativeSeparators(info.absolutePath()));
    if (platform::createOwnerOnlyFile(QFile::encodeName(filePath_).toStdString()) ==
        platform::OwnerOnlyCreation::Failed)
        return QStringLiteral("%1 could not be created").arg(QDir::toNativeSeparators(filePath_));
    QFile file(filePath_);
    // It holds user names and errors: a file others may read is tightened before it grows.
    if ((file.permissions() & groupOrOthers) && !file.setPermissions(ownerOnlyFile))
        return QStringLiteral("%1 is open to other users and its mode could not be set to 0600")
            .arg(QDir::toNativeSeparators(filePath_));
    QByteArray line = QJsonDocument(record.toJson(QDateTime::currentDateTimeUtc()))
                          .toJson(QJsonDocument::Compact);
    line += '\n';
    // One write in append mode, so that records of runs ending together never interleave.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(line) != line.size() ||
        !file.flush())
        return QStringLiteral("%1 could not be written: %2")
            .arg(QDir::toNativeSeparators(filePath_), file.errorString());
    return std::nullopt;
}

std::vector<QJsonObject> RunHistory::last(int count) const {
    QFile file(filePath_);
    if (count <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    std::deque<QJsonObject> kept;
    while (!file.atEnd()) {
        const QJsonDocument document = QJsonDocument::fromJson(file.readLine());
        if (!document.isObject())
            continue;
        kept.push_back(document.object());
        if (int(kept.size()) > count)
            kept.pop_front();
    }
    return {kept.begin(), kept.end()};
}

} // namespace dbupdate::settings
