// The version of these programs and the schema version the upgrade brings, for --version.
#include "ProgramVersion.h"

namespace dbupdate::schema {

std::string versionLine(std::string_view program) {
    return std::string(program) + " " + DBUPDATE_PROGRAM_VERSION + " (schema version " +
           std::string(targetVersion) + ")";
}

} // namespace dbupdate::schema
