// Wraps a connection opener so that every connection it opens writes its statements to a trace.
#pragma once

#include "ConnectionOpener.h"
#include "TraceFile.h"

#include <memory>
#include <string>

namespace dbupdate::settings {

// The lines are marked "database". Each connection string's data source is protected from
// the trace first. `trace` must outlive every connection opened.
ConnectionOpener tracingOpener(ConnectionOpener opener, TraceFile& trace);

} // namespace dbupdate::settings
