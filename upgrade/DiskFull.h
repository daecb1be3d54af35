// A database whose disk is full: the run stops at the first statement that says so.
#pragma once

#include <stdexcept>
#include <string>

namespace dbupdate::upgrade {

// Not a DatabaseError: the step runner must not list it and go on, since every later change
// would fail the same way. The next run, once there is room, takes it up from the same probe.
class DiskFull : public std::runtime_error {
public:
    explicit DiskFull(const std::string& message) : std::runtime_error(message) {}
};

} // namespace dbupdate::upgrade
