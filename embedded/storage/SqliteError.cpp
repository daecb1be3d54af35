// A failure reported by SQLite, told apart by its result code.
#include "SqliteError.h"

#include <sqlite3.h>

namespace dbupdate::embedded {

SqliteError SqliteError::cannotOpen(const std::string& message) {
    return SqliteError(SQLITE_CANTOPEN, message);
}

SqliteFailure SqliteError::failure() const {
    switch (code_ & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return SqliteFailure::Busy;
    case SQLITE_READONLY:
        return SqliteFailure::ReadOnly;
    case SQLITE_FULL:
        return SqliteFailure::DiskFull;
    case SQLITE_IOERR:
        return SqliteFailure::Io;
    case SQLITE_CORRUPT:
        return SqliteFailure::Corrupt;
    case SQLITE_NOTADB:
        return SqliteFailure::NotADatabase;
    case SQLITE_CANTOPEN:
        return SqliteFailure::CannotOpen;
    case SQLITE_INTERRUPT:
        return SqliteFailure::Interrupted;
    default:
        return SqliteFailure::Other;
    }
}

bool SqliteError::isUniqueViolation() const {
    return code_ == SQLITE_CONSTRAINT_UNIQUE || code_ == SQLITE_CONSTRAINT_PRIMARYKEY;
}

} // namespace dbupdate::embedded
