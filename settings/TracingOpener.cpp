// Wraps a connection opener so that every connection it opens writes its statements to a trace.
#include "TracingOpener.h"

#include "SecretWipe.h"
#include "provider/ConnectionString.h"
#include "upgrade/TracingConnection.h"

namespace dbupdate::settings {

namespace {

std::string dataSourceOf(const std::string& connectionString) {
    auto values = provider::parseConnectionString(connectionString);
    std::string dataSource = values["data source"];
    for (auto& [key, value] : values)
        wipeSecret(value);
    return dataSource;
}

} // namespace

ConnectionOpener tracingOpener(ConnectionOpener opener, TraceFile& trace) {
    return [opener = std::move(opener), &trace](const std::string& connectionString) {
        trace.protect(dataSourceOf(connectionString));
        return std::make_unique<upgrade::TracingConnection>(opener(connectionString), trace,
                                                            "database");
    };
}

} // namespace dbupdate::settings
