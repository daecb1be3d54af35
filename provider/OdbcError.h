// Failures of ODBC calls, told in the server's own words and never with the password.
#pragma once

#include "OdbcApi.h"
#include "upgrade/DatabaseError.h"

#include <string>
#include <string_view>
#include <vector>

namespace dbupdate::provider {

// The diagnostic records of `handle`, each the driver's message text.
std::vector<std::string> diagnosticRecords(SQLSMALLINT handleType, SQLHANDLE handle);

// For Oracle its first "ORA-nnnnn: ..." line, without the tags drivers put in front
// ("[Oracle][ODBC][Ora]"); for other servers the records as the driver gave them, one a line.
std::string serverMessage(const std::vector<std::string>& records);

// `message` with the value of every PWD= a driver echoes of its connection string blotted
// out; when the password still occurs in it, only the fixed text of messageHidingPassword.
std::string withoutPassword(std::string message, std::string_view password);

// True when a diagnostic record of `handle` has an SQLSTATE of class 28 (a refused
// authorization): the server refused the user name or password.
bool refusedAuthorization(SQLSMALLINT handleType, SQLHANDLE handle);

// The error for a failed call on `handle`; `call` names the call when the driver says nothing.
upgrade::DatabaseError odbcError(SQLSMALLINT handleType, SQLHANDLE handle,
                                 std::string_view password, std::string_view call);

} // namespace dbupdate::provider
