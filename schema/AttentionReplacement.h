// The step that replaces an attention table of an older layout by the current one.
#pragma once

#include "upgrade/Step.h"

namespace dbupdate::schema {

upgrade::AttentionTable attentionTableReplacement();

} // namespace dbupdate::schema
