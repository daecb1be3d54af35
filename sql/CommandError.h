// A console command (SET, SPOOL, DESCRIBE, @) that could not be done; nothing was sent.
#pragma once

#include <stdexcept>

namespace dbupdate::sql {

class CommandError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace dbupdate::sql
