// The console's step list.
#include "ConsoleStepList.h"

#include "schema/ProgramVersion.h"
#include "upgrade/RunSummary.h"
#include "upgrade/VisibleText.h"

namespace dbupdate::cli {

void ConsoleStepList::setOutcome(std::string_view outcome) {
    progress_.clear();
    out_ << upgrade::visibleText(caption_) << '\t' << upgrade::visibleText(outcome) << std::endl;
}

void ConsoleStepList::summary(const schema::RunCounts& counts) {
    if (counts.listedAny())
        out_ << upgrade::runSummary(counts.good, counts.bad) << std::endl;
    else
        out_ << upToDateLine() << std::endl;
}

void ConsoleStepList::progress(const upgrade::StepProgress& progress) {
    progress_.show(upgrade::visibleText(caption_), progress);
}

void ConsoleStepList::notice(std::string_view text) {
    progress_.clear();
    err_ << "dbupdate-cli: " << upgrade::visibleText(text) << std::endl;
}

std::string ConsoleStepList::upToDateLine() {
    return "База данных уже в версии " + std::string(schema::targetVersion) + ": менять нечего.";
}

} // namespace dbupdate::cli
