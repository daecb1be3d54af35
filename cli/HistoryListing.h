// dbupdate-cli --history: the last runs of the history, as text or as their JSON lines.
#pragma once

#include "settings/RunHistory.h"

#include <ostream>

namespace dbupdate::cli {

// Text: per run one line (start, program, user@database, status, then the summary or what
// stopped it), and under it each failed line indented by a tab. JSON: the records as stored.
void printHistory(const settings::RunHistory& history, int count, bool json, std::ostream& out);

} // namespace dbupdate::cli
