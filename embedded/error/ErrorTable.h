// The one table from error kind to Oracle code and message text.
#pragma once

#include "ErrorKind.h"

#include <optional>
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

// The kind whose code is `code` ("ORA-02291"); each code has one kind.
std::optional<ErrorKind> errorKindOfCode(std::string_view code);

} // namespace dbupdate::embedded
