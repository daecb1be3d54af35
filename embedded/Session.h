// One logged-in schema of an embedded database: runs statements in its transaction.
#pragma once

#include "ResultCursor.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace dbupdate::embedded {

// One logged-in schema. Each statement is atomic: a failed one undoes only itself. As in an
// Oracle session, changes stay in the session's transaction until COMMIT (or, with
// autocommit on, until the statement returns); a DDL statement commits before and after
// itself. While a transaction is open the session holds the database's write lock: other
// sessions read what was committed and wait, up to a timeout, to write.
class Session {
public:
    // Rolls back what was not committed.
    virtual ~Session() = default;
    // Runs any statement; a SELECT's rows are discarded. Throws OracleError.
    virtual void execute(std::string_view sql) = 0;
    // Runs a SELECT; the cursor stands before its first row. Throws OracleError.
    virtual std::unique_ptr<ResultCursor> query(std::string_view sql) = 0;
    // The connected schema, upper case.
    virtual const std::string& user() const = 0;
    // How many rows the last statement inserted, updated or deleted; 0 when it failed or was
    // of another kind.
    virtual std::int64_t rowsChanged() const = 0;
    // Keeps other upgrades away from the database until this session ends. Other sessions go
    // on reading and writing meanwhile, each statement waiting for the one being written, as
    // an upgrade online must let them. Waits up to `wait`; false when another session still
    // holds it.
    virtual bool lockForUpgrade(std::chrono::milliseconds wait) = 0;
    // Off at logon. Turning it on commits the open transaction. Throws OracleError.
    virtual void setAutocommit(bool on) = 0;
    // Asks the statement running, or the query being read, to stop: it fails with ORA-01013 and
    // undoes only itself, and the session and its open transaction go on. Safe from any thread
    // and from a signal handler; a request made while nothing runs is forgotten when the next
    // statement starts.
    virtual void cancel() noexcept = 0;
};

} // namespace dbupdate::embedded
