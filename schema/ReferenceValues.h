// The built-in reference values of version 7.10: device types with their capability masks,
// and task types with their access levels.
#pragma once

#include "upgrade/Step.h"

#include <cstdint>

namespace dbupdate::schema {

// The step records for one type. They throw std::out_of_range for an id the reference values
// lack, and std::logic_error when they do not apply that operation to the type, so a step list
// cannot pass a name the reference values never meant for it.
upgrade::CheckPossibility checkPossibility(std::int32_t typeId);
upgrade::CreateType createType(std::int32_t typeId);

// All task types, in table order.
upgrade::TaskTypeSync taskTypeSync();

} // namespace dbupdate::schema
