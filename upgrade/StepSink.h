// Where the step runner reports each listed step: the window's list, or the console.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dbupdate::upgrade {

// How far a step that touches rows has come.
struct StepProgress {
    std::int64_t rowsDone = 0;
    std::int64_t rowsTotal = 0;
    std::optional<std::chrono::seconds> timeLeft; // none until a first chunk was timed

    // Whole per cent, 0 to 100; 100 when there is nothing to do.
    int percent() const {
        return rowsTotal <= 0 ? 100 : static_cast<int>(rowsDone * 100 / rowsTotal);
    }
};

// What a listed step changes, so that a plan can tell what it costs.
enum class ChangeKind {
    Dictionary, // the dictionary only: no row is read or written
    Rows,       // writes rows: of `table`, or one row of it
    Index,      // builds an index over the rows of `table`
};

struct StepChange {
    ChangeKind kind = ChangeKind::Dictionary;
    std::string table; // upper case, the table the step changes
    bool oneRow = false;
};

class StepSink {
public:
    virtual ~StepSink() = default;

    // A new line at the end of the list, showing the step's caption.
    virtual void appendStep(std::string_view caption) = 0;

    // The outcome of the line appended last: "Ok" or "ошибка: " + the error's message.
    virtual void setOutcome(std::string_view outcome) = 0;

    // A remark about the run that is not a step: neither listed as one nor counted.
    virtual void notice(std::string_view text) = 0;

    // The line appended last is a long step still running, this far.
    virtual void progress(const StepProgress&) {}

    // What the line appended last changes; told before its outcome.
    virtual void change(const StepChange&) {}
};

} // namespace dbupdate::upgrade
