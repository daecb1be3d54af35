// What the console prints of a failed sign-in: the kind of failure and where it tried.
#pragma once

#include "upgrade/DatabaseError.h"

#include <QString>
#include <string>

namespace dbupdate::cli {

// "the database file is missing: /srv/a.db: ORA-…" and the like, on one line; `error` has
// already been cleared of the password.
std::string signInFailureText(const upgrade::DatabaseError& error, const QString& dataSource,
                              const QString& user);

} // namespace dbupdate::cli
