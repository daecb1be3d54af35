// A literal's value, passed to SQLite as a parameter, so that statements differing only in
// literals share one prepared statement.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

namespace dbupdate::embedded {

using Binding = std::variant<std::monostate, std::int64_t, double, std::string>;

} // namespace dbupdate::embedded
