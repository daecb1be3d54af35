// A connection that did not open, and which of the reasons an operator can act on stopped it.
#pragma once

#include "DatabaseError.h"

#include <string>

namespace dbupdate::upgrade {

enum class ConnectFailure {
    // None of the reasons below, or one the provider cannot tell.
    Other,
    // The data source names an embedded database file that does not exist.
    FileMissing,
    // A file of that name exists but does not open as an embedded database.
    NotADatabase,
    // No Oracle ODBC driver is installed and no ODBC data source has that name.
    NoOracleRoute,
    // The database or server refused the user name or password.
    CredentialsRefused,
    // The data source names a symbolic link, which is never followed to a database.
    SymbolicLink,
    // The data source names a folder.
    Folder,
    // The data source names something other than a plain file: a pipe, a device.
    NotAPlainFile,
    // The database file cannot be written by this user.
    ReadOnlyFile,
    // The database file is truncated or damaged.
    DamagedFile,
    // The database's folder takes no new files (its journals).
    FolderNotWritable,
};

// what() stays the provider's or server's message; the failure is told apart as data so a
// front-end never has to read it out of that text.
class ConnectError : public DatabaseError {
public:
    ConnectError(ConnectFailure failure, const std::string& message)
        : DatabaseError(message), failure_(failure) {}

    ConnectFailure failure() const { return failure_; }

private:
    ConnectFailure failure_;
};

} // namespace dbupdate::upgrade
