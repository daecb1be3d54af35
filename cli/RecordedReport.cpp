// The console's report, kept in the run's history record as it is printed.
#include "RecordedReport.h"

#include "upgrade/RunSummary.h"

namespace dbupdate::cli {

void RecordedReport::summary(const schema::RunCounts& counts) {
    record_.good = counts.good;
    record_.bad = counts.bad;
    record_.summary = counts.listedAny() ? upgrade::runSummary(counts.good, counts.bad) : "";
    target_.summary(counts);
}

void RecordedReport::stop(std::string_view error) {
    record_.stopped = std::string(error);
    target_.stop(error);
}

} // namespace dbupdate::cli
