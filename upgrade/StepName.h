// How a step is named to the operator when an error stops the run inside it.
#pragma once

#include "Step.h"

#include <string>

namespace dbupdate::upgrade {

// The step's caption where it has one; for a step that lists nothing of its own, the table
// and column its probe reads.
std::string stepName(const Step& step);

} // namespace dbupdate::upgrade
