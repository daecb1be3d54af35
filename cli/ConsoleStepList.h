// The console's step list: each listed step printed as caption, tab, outcome once it is known.
#pragma once

#include "ConsoleReport.h"
#include "ProgressLine.h"

#include <ostream>
#include <string>

namespace dbupdate::cli {

class ConsoleStepList : public ConsoleReport {
public:
    // Notices and progress go to `err`, so that `out` holds only listed lines and the summary.
    // Progress is one rewritten line where `err` is a terminal, else a line every 5 seconds.
    ConsoleStepList(std::ostream& out, std::ostream& err, bool errIsTerminal)
        : out_(out), err_(err),
          progress_(err,
                    errIsTerminal ? ProgressLine::Style::Rewritten : ProgressLine::Style::Periodic,
                    errIsTerminal ? std::chrono::milliseconds(250) : std::chrono::seconds(5)) {}

    void appendStep(std::string_view caption) override { caption_ = caption; }
    // Flushed line by line, so a script reading the output sees each step as it ends.
    void setOutcome(std::string_view outcome) override;
    // The summary line when a step was listed, else the line saying the database is up to date.
    void summary(const schema::RunCounts& counts) override;
    // The error is on standard error only.
    void stop(std::string_view) override {}
    void notice(std::string_view text) override;
    void progress(const upgrade::StepProgress& progress) override;

    static std::string upToDateLine();

private:
    std::ostream& out_;
    std::ostream& err_;
    std::string caption_;
    ProgressLine progress_;
};

} // namespace dbupdate::cli
