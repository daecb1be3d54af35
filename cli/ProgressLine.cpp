// A long step's progress on standard error: one line rewritten on a terminal, else a line now
// and then.
#include "ProgressLine.h"

namespace dbupdate::cli {

std::string progressText(const upgrade::StepProgress& progress) {
    std::string text = std::to_string(progress.percent()) + " % (" +
                       std::to_string(progress.rowsDone) + " of " +
                       std::to_string(progress.rowsTotal) + " rows";
    if (progress.timeLeft)
        text += ", about " + std::to_string(progress.timeLeft->count()) + " s left";
    return text + ")";
}

void ProgressLine::show(std::string_view caption, const upgrade::StepProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    const bool first = progress.rowsDone == 0;
    const bool last = progress.rowsDone >= progress.rowsTotal;
    if (!first && !last && lastShown_ && now - *lastShown_ < interval_)
        return;
    lastShown_ = now;
    const std::string line =
        "dbupdate-cli: " + std::string(caption) + ": " + progressText(progress);
    if (style_ == Style::Rewritten) {
        // Carriage return, the text, then the rest of the old line erased.
        err_ << '\r' << line << "\x1b[K" << std::flush;
        onScreen_ = true;
    } else {
        err_ << line << std::endl;
    }
}

void ProgressLine::clear() {
    if (!onScreen_)
        return;
    err_ << "\r\x1b[K" << std::flush;
    onScreen_ = false;
}

} // namespace dbupdate::cli
