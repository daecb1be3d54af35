// A step sink that keeps every listed line as "caption<TAB>outcome".
#pragma once

#include "upgrade/StepSink.h"

#include <string>
#include <vector>

namespace dbupdate::testing {

class RecordingSink : public upgrade::StepSink {
public:
    void appendStep(std::string_view caption) override { lines.emplace_back(caption); }
    void setOutcome(std::string_view outcome) override {
        lines.back() += '\t';
        lines.back() += outcome;
    }
    void notice(std::string_view text) override { notices.emplace_back(text); }

    std::vector<std::string> lines;
    std::vector<std::string> notices;
};

} // namespace dbupdate::testing
