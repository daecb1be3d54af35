// The console's step list as JSON lines: one object per listed step, then one for the summary
// or the stop.
#pragma once

#include "ConsoleReport.h"

#include <QJsonObject>
#include <chrono>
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
class JsonStepList : public ConsoleReport {
public:
    explicit JsonStepList(std::ostream& out) : out_(out) {}

    void appendStep(std::string_view caption) override { caption_ = caption; }
    void setOutcome(std::string_view outcome) override;
    void summary(const schema::RunCounts& counts) override;
    void stop(std::string_view error) override;
    void notice(std::string_view text) override;
    void progress(const upgrade::StepProgress& progress) override;

private:
    void print(const QJsonObject& object);

    std::ostream& out_;
    std::string caption_;
    std::optional<std::chrono::steady_clock::time_point> lastProgress_;
};

} // namespace dbupdate::cli
