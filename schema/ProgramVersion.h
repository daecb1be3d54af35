// The version of these programs and the schema version the upgrade brings, for --version.
#pragma once

#include "TargetVersion.h"

#include <string>
#include <string_view>

namespace dbupdate::schema {

// "NAME VERSION (schema version 7.10)", one line without its line break.
std::string versionLine(std::string_view program);

} // namespace dbupdate::schema
