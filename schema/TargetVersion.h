// The schema version this upgrade brings a database to: the one place a new version changes.
#pragma once

#include <string_view>

namespace dbupdate::schema {

inline constexpr std::string_view targetVersion = "7.10";

} // namespace dbupdate::schema
