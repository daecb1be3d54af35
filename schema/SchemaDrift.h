// How a schema, as its dictionary shows it, differs from what the whole upgrade leaves.
#pragma once

#include "TargetSchema.h"
#include "upgrade/SchemaSnapshot.h"

#include <string>
#include <vector>

namespace dbupdate::schema {

struct Difference {
    std::string object;   // "column UNIT.TYPE_REPORT", "device type 71", …
    std::string expected; // what the target defines
    std::string found;    // what the schema holds, "missing" when nothing

    bool operator==(const Difference&) const = default;
};

struct Drift {
    std::vector<Difference> differences;
    // Objects the target does not know ("table EXTRA"): not differences.
    std::vector<std::string> unknown;
};

Drift compare(const upgrade::SchemaSnapshot& schema, const TargetSchema& target);

} // namespace dbupdate::schema
