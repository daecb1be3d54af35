// Wraps a connection opener so that every connection it opens writes its statements to a trace.
#pragma once

#include "ConnectionOpener.h"

#include <filesystem>
#include <fstream>
#include <ostream>

namespace dbupdate::settings {

// The lines are marked "database". `trace` must outlive every connection opened.
ConnectionOpener tracingOpener(ConnectionOpener opener, std::ostream& trace);

// Creates (or empties) the trace file; throws upgrade::DatabaseError when it cannot be written.
std::ofstream openTraceFile(const std::filesystem::path& file);

} // namespace dbupdate::settings
