// The console's step list as JSON lines: one object per listed step, then one for the summary
// or the stop.
#pragma once

#include "ConsoleReport.h"

#include <QJsonObject>
#include <ostream>
#include <string>

namespace dbupdate::cli {

// {"caption": ..., "outcome": ..., "failed": bool} for each step, with "code": "ORA-nnnnn" (or
// null when the error has none) when it failed;
// {"summary": text or null when nothing was listed, "good": n, "bad": n} at the end;
// {"stopped": error} when an error stopped the run.
class JsonStepList : public ConsoleReport {
public:
    explicit JsonStepList(std::ostream& out) : out_(out) {}

    void appendStep(std::string_view caption) override { caption_ = caption; }
    void setOutcome(std::string_view outcome) override;
    void summary(const schema::RunCounts& counts) override;
    void stop(std::string_view error) override;
    void notice(std::string_view text) override;

private:
    void print(const QJsonObject& object);

    std::ostream& out_;
    std::string caption_;
};

} // namespace dbupdate::cli
