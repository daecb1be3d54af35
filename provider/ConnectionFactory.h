// Turns a connection string into a live connection through the provider it names.
#pragma once

#include "upgrade/Connection.h"

#include <memory>
#include <string>

namespace dbupdate::provider {

// "MSDAORA.1" / "OraOLEDB.Oracle" (any letter case): an embedded database when the Data
// Source names an existing file, otherwise a real Oracle server through ODBC; a Data Source
// that can only be a file path and does not exist fails as a missing file. "MSDASQL": plain ODBC
// with the Data Source as the data source name. Anything else fails with a message naming it. Every
// failure throws upgrade::DatabaseError (an upgrade::ConnectError where the reason is one an
// operator can act on); no message ever contains the password.
std::unique_ptr<upgrade::Connection> openConnection(const std::string& connectionString);

// A new embedded database in memory with one empty schema `user`, for a plan to copy a schema
// into; it goes away with the connection.
std::unique_ptr<upgrade::Connection> openPrivateDatabase(const std::string& user);

} // namespace dbupdate::provider
