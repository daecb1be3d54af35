// Where the step runner reports each listed step: the window's list, or the console.
#pragma once

#include <string_view>

namespace dbupdate::upgrade {

class StepSink {
public:
    virtual ~StepSink() = default;

    // A new line at the end of the list, showing the step's caption.
    virtual void appendStep(std::string_view caption) = 0;

    // The outcome of the line appended last: "Ok" or "ошибка: " + the error's message.
    virtual void setOutcome(std::string_view outcome) = 0;

    // A remark about the run that is not a step: neither listed as one nor counted.
    virtual void notice(std::string_view text) = 0;
};

} // namespace dbupdate::upgrade
