// Wraps a connection opener so that every connection it opens writes its statements to a trace.
#include "TracingOpener.h"

#include "upgrade/DatabaseError.h"
#include "upgrade/TracingConnection.h"

namespace dbupdate::settings {

ConnectionOpener tracingOpener(ConnectionOpener opener, std::ostream& trace) {
    return [opener = std::move(opener), &trace](const std::string& connectionString) {
        return std::make_unique<upgrade::TracingConnection>(opener(connectionString), trace,
                                                            "database");
    };
}

std::ofstream openTraceFile(const std::filesystem::path& file) {
    std::ofstream trace(file, std::ios::out | std::ios::trunc);
    if (!trace)
        throw upgrade::DatabaseError("cannot write the trace file " + file.string());
    return trace;
}

} // namespace dbupdate::settings
