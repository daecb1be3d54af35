// The one table from error kind to Oracle code and message text.
#pragma once

#include "ErrorKind.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dbupdate::embedded {

struct ErrorEntry {
    ErrorKind kind;
    std::string_view code; // "ORA-00942"
    std::string_view text; // "{}" stands for the next argument
};

std::span<const ErrorEntry> errorTable();

// The whole line, e.g. "ORA-00904: \"X\": invalid identifier" for InvalidIdentifier, {"\"X\""}.
std::string oracleMessage(ErrorKind kind, const std::vector<std::string>& arguments = {});

} // namespace dbupdate::embedded
