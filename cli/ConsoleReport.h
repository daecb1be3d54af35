// What the console prints of a run: each listed step, then the summary or the stop.
#pragma once

#include "schema/UpgradeRun.h"
#include "upgrade/StepSink.h"

#include <string_view>

namespace dbupdate::cli {

class ConsoleReport : public upgrade::StepSink {
public:
    // The run reached its end.
    virtual void summary(const schema::RunCounts& counts) = 0;
    // An error stopped the run (it also goes to standard error as text).
    virtual void stop(std::string_view error) = 0;
};

} // namespace dbupdate::cli
