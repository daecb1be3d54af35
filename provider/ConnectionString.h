// Connection strings in the OLE DB syntax: building them from typed values, and reading them.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace dbupdate::provider {

// `password` without its leading and trailing blanks and control characters: what a sign-in
// sends, so a password that differs from it can never be used.
std::string_view passwordAsSent(std::string_view password);

// "Provider=...;Password=...;User ID=...;Data Source=...", the password as passwordAsSent
// gives it; every value is quoted by the OLE DB rules when it needs it, so that no typed value
// can add or change a key.
std::string buildConnectionString(std::string_view provider, std::string_view password,
                                  std::string_view user, std::string_view dataSource);

// Keywords in lower case mapped to their unquoted values; the last occurrence of a keyword
// wins. Throws upgrade::DatabaseError on a malformed string (without echoing any value).
std::map<std::string, std::string> parseConnectionString(std::string_view connectionString);

} // namespace dbupdate::provider
