// The version of these programs and the schema version the upgrade brings, for --version.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::schema {

// The schema version the upgrade stamps into the database's identity record.
inline constexpr std::string_view schemaVersion = "7.10";

// "NAME VERSION (schema version 7.10)", one line without its line break.
std::string versionLine(std::string_view program);

} // namespace dbupdate::schema
