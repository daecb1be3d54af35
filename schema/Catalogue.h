// The built-in reference values of version 7.10: device types with their capability masks,
// and task types with their access levels.
#pragma once

#include "upgrade/Step.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace dbupdate::schema {

struct DeviceType {
    std::int32_t typeId;
    std::int32_t possibility;    // capability mask, written as its decimal value
    std::string_view checkName;  // passed to the mask check; empty: the type is never checked
    std::string_view createName; // passed when creating; empty: the type is never created
};

std::span<const DeviceType> deviceTypes();

// Throws std::out_of_range for an id the catalogue lacks.
const DeviceType& deviceType(std::int32_t typeId);

// The step records for one type; throw std::logic_error when the catalogue does not apply that
// operation to the type, so a step list cannot pass a name the catalogue never meant for it.
upgrade::CheckPossibility checkPossibility(std::int32_t typeId);
upgrade::CreateType createType(std::int32_t typeId);

// All task types, in table order.
upgrade::TaskTypeSync taskTypeSync();

} // namespace dbupdate::schema
