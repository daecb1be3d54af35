// Where a traced connection writes its lines.
#pragma once

#include <string_view>

namespace dbupdate::upgrade {

class TraceSink {
public:
    virtual ~TraceSink() = default;

    // One line, without its line end. Throws when it cannot be written: a trace that loses
    // lines must stop the run, never look complete.
    virtual void writeLine(std::string_view line) = 0;

    // The run now holds its lock (or has learnt that the database offers none). A sink may hold
    // its lines until then, so that a run the lock refuses leaves an earlier run's trace alone.
    virtual void runLocked() {}
};

} // namespace dbupdate::upgrade
