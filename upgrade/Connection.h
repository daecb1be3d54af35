// An open database connection, as a provider hands it to the upgrade.
#pragma once

#include "Cursor.h"

#include <chrono>
#include <memory>
#include <string>

namespace dbupdate::upgrade {

// What became of the lock that lets one upgrade at a time run on a database.
struct RunLock {
    bool held = false;
    std::string whyNot; // when not held: the server's message, or what the database lacks
};

// Statements reach the server exactly as given: no bind-parameter parsing happens here.
// Every failure throws DatabaseError with the server's message.
class Connection {
public:
    virtual ~Connection() = default;

    // Runs a statement that returns no rows (DDL, INSERT, UPDATE, DROP).
    virtual void execute(const std::string& sql) = 0;

    // Runs a row-returning statement; the cursor stands before its first row.
    virtual std::unique_ptr<Cursor> open(const std::string& sql) = 0;

    // Takes the run lock for as long as this connection stays open; the server or the system
    // drops it with the session or the process, so a killed run leaves none behind. Throws
    // AnotherUpgradeRunning when another upgrade still holds it after `wait`.
    virtual RunLock lockForUpgrade(std::chrono::seconds wait) = 0;

    // True for a database in a file of this machine, where a round trip costs no more than a
    // call: there a run has nothing to gain from deciding on a copy first.
    virtual bool answersLocally() const { return false; }
};

} // namespace dbupdate::upgrade
