// The console's step list: each listed step printed as caption, tab, outcome once it is known.
#pragma once

#include "ConsoleReport.h"

#include <ostream>
#include <string>

namespace dbupdate::cli {

class ConsoleStepList : public ConsoleReport {
public:
    explicit ConsoleStepList(std::ostream& out) : out_(out) {}

    void appendStep(std::string_view caption) override { caption_ = caption; }
    // Flushed line by line, so a script reading the output sees each step as it ends.
    void setOutcome(std::string_view outcome) override;
    // The summary line when a step was listed.
    void summary(const connection::RunCounts& counts) override;
    // The error is on standard error only.
    void stop(std::string_view) override {}

private:
    std::ostream& out_;
    std::string caption_;
};

} // namespace dbupdate::cli
