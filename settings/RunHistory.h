// The run history: one JSON line per run of any front-end, in an owner-only file beside the
// settings, so that what a run did (also one whose window closed at once) is never lost.
#pragma once

#include "SettingsStore.h"
#include "upgrade/StepSink.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dbupdate::settings {

// What one run did. Never holds a password or a connection string.
struct RunRecord {
    QString program; // "dbupdate", "dbupdate install", "dbupdate-cli", "dbupdate-cli --plan", …
    QDateTime start = QDateTime::currentDateTimeUtc();
    QString user;
    QString database;
    std::vector<std::pair<std::string, std::string>> lines; // caption, outcome
    std::vector<std::string> notices;
    // One of these two ends a run that reached its end or was stopped; neither: it ended
    // before a run began (without one of them only the status tells).
    std::optional<std::string> summary; // the summary text; empty when nothing was listed
    std::optional<std::string> stopped; // what stopped it: an error, a stop request, the sign-in
    int good = 0;
    int bad = 0;
    int status = 0;

    // {"program", "start", "end", "user", "database", "lines": [{"caption", "outcome"}],
    // "notices", "summary" or "stopped", "good", "bad", "status"}; times in UTC, ISO 8601.
    QJsonObject toJson(const QDateTime& end) const;
};

// Hands every line on to `target` and keeps it in `record`.
class RecordingStepSink : public upgrade::StepSink {
public:
    RecordingStepSink(upgrade::StepSink& target, RunRecord& record)
        : target_(target), record_(record) {}

    void appendStep(std::string_view caption) override;
    void setOutcome(std::string_view outcome) override;
    void notice(std::string_view text) override;
    // Handed on only: the history keeps how a step ended, not how it went.
    void progress(const upgrade::StepProgress& progress) override { target_.progress(progress); }
    void change(const upgrade::StepChange& change) override { target_.change(change); }

private:
    upgrade::StepSink& target_;
    RunRecord& record_;
};

class RunHistory {
public:
    // "Tillhaven-history.jsonl" in the folder of the settings file; where the settings are in
    // the registry, in the user's local configuration folder under "Kestrovia".
    static RunHistory besideSettings(const SettingsStore& store);

    explicit RunHistory(QString filePath) : filePath_(std::move(filePath)) {}

    // Appends the record, ended now, as one line. The file and a missing folder are created
    // readable by their owner only, and a file open to others is tightened first. Returns why
    // nothing was written, if so; a run's outcome never depends on it.
    std::optional<QString> append(const RunRecord& record) const;

    // The last `count` records, oldest first; a line that does not parse (one cut short by a
    // killed program) is skipped. None when the file is missing.
    std::vector<QJsonObject> last(int count) const;

    const QString& location() const { return filePath_; }

private:
    QString filePath_;
};

} // namespace dbupdate::settings
