// The console's step list.
#include "ConsoleStepList.h"

#include "upgrade/RunSummary.h"
#include "upgrade/VisibleText.h"

namespace dbupdate::cli {

void ConsoleStepList::setOutcome(std::string_view outcome) {
    out_ << upgrade::visibleText(caption_) << '\t' << upgrade::visibleText(outcome) << std::endl;
}

void ConsoleStepList::summary(const schema::RunCounts& counts) {
    if (counts.listedAny())
        out_ << upgrade::runSummary(counts.good, counts.bad) << std::endl;
}

void ConsoleStepList::notice(std::string_view text) {
    err_ << "dbupdate-cli: " << upgrade::visibleText(text) << std::endl;
}

} // namespace dbupdate::cli
