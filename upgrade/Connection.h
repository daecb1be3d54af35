// An open database connection, as a provider hands it to the upgrade.
#pragma once

#include "Cursor.h"

#include <memory>
#include <string>

namespace dbupdate::upgrade {

// Statements reach the server exactly as given: no bind-parameter parsing happens here.
// Every failure throws DatabaseError with the server's message.
class Connection {
public:
    virtual ~Connection() = default;

    // Runs a statement that returns no rows (DDL, INSERT, UPDATE, DROP).
    virtual void execute(const std::string& sql) = 0;

    // Runs a row-returning statement; the cursor stands before its first row.
    virtual std::unique_ptr<Cursor> open(const std::string& sql) = 0;
};

} // namespace dbupdate::upgrade
