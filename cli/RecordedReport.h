// The console's report, kept in the run's history record as it is printed.
#pragma once

#include "ConsoleReport.h"
#include "settings/RunHistory.h"

namespace dbupdate::cli {

class RecordedReport : public ConsoleReport {
public:
    RecordedReport(ConsoleReport& target, settings::RunRecord& record)
        : target_(target), record_(record), lines_(target, record) {}

    void appendStep(std::string_view caption) override { lines_.appendStep(caption); }
    void setOutcome(std::string_view outcome) override { lines_.setOutcome(outcome); }
    void notice(std::string_view text) override { lines_.notice(text); }
    void progress(const upgrade::StepProgress& progress) override { lines_.progress(progress); }
    void change(const upgrade::StepChange& change) override { lines_.change(change); }
    void summary(const schema::RunCounts& counts) override;
    void stop(std::string_view error) override;

private:
    ConsoleReport& target_;
    settings::RunRecord& record_;
    settings::RecordingStepSink lines_;
};

} // namespace dbupdate::cli
