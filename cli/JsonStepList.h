// The console's step list as JSON lines: one object per listed step, then one for the summary
// or the stop.
#pragma once

#include "ConsoleReport.h"

#include <QJsonObject>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>

namespace dbupdate::cli {

// {"caption": ..., "outcome": ..., "failed": bool} for each step, with "code": "ORA-nnnnn" (or
// null when the error has none) when it failed;
// {"summary": text or null when nothing was listed, "good": n, "bad": n} at the end;
// {"stopped": error} when an error stopped the run;
// {"progress": caption, "rowsDone": n, "rowsTotal": n, "percent": n, "secondsLeft": n or null}
// while a long step runs, at most once a second besides its first and last state.
// A plan's step lines add "change" ("dictionary", "rows" or "index") and "rows", the rows the
// step touches (null when the dictionary does not know).
class JsonStepList : public ConsoleReport {
public:
    using TableRows = std::map<std::string, std::optional<std::int64_t>>;

    explicit JsonStepList(std::ostream& out) : out_(out) {}

    // From here on each step line tells its change and its rows, taken from `tableRows` (by
    // upper-case table name; a table missing from it is created by the run, so it is empty).
    void showChanges(TableRows tableRows) { tableRows_ = std::move(tableRows); }

    void appendStep(std::string_view caption) override {
        caption_ = caption;
        change_.reset();
    }
    void change(const upgrade::StepChange& change) override { change_ = change; }
    void setOutcome(std::string_view outcome) override;
    void summary(const schema::RunCounts& counts) override;
    void stop(std::string_view error) override;
    void notice(std::string_view text) override;
    void progress(const upgrade::StepProgress& progress) override;

private:
    void print(const QJsonObject& object);

    std::ostream& out_;
    std::string caption_;
    std::optional<TableRows> tableRows_;
    std::optional<upgrade::StepChange> change_;
    std::optional<std::chrono::steady_clock::time_point> lastProgress_;
};

} // namespace dbupdate::cli
