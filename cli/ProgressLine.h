// A long step's progress on standard error: one line rewritten on a terminal, else a line now
// and then.
#pragma once

#include "upgrade/StepSink.h"

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace dbupdate::cli {

// "37 % (370000 of 1000000 rows, about 12 s left)"
std::string progressText(const upgrade::StepProgress& progress);

class ProgressLine {
public:
    enum class Style { Rewritten, Periodic };

    // `interval` is the least time between two shown states; the first and the last state of
    // a step are always shown.
    ProgressLine(std::ostream& err, Style style, std::chrono::milliseconds interval)
        : err_(err), style_(style), interval_(interval) {}

    void show(std::string_view caption, const upgrade::StepProgress& progress);
    // Before other output: a rewritten line is erased, so the next text starts a clean line.
    void clear();

private:
    std::ostream& err_;
    Style style_;
    std::chrono::milliseconds interval_;
    std::optional<std::chrono::steady_clock::time_point> lastShown_;
    bool onScreen_ = false;
};

} // namespace dbupdate::cli
