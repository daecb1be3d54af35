// The run lock on an Oracle server: an exclusive user lock of DBMS_LOCK held by the session.
#include "OracleRunLock.h"

#include "upgrade/DatabaseError.h"
#include "upgrade/RunLock.h"

#include <string>

namespace dbupdate::provider {

namespace {

// Raised by the block below when the request timed out: another session holds the lock.
constexpr std::string_view lockTimedOut = "ORA-20954";

// One name per schema, so that upgrades of different schemas on one server never wait for
// each other. The lock is kept until the session ends (release_on_commit FALSE), whatever the
// upgrade commits; status 4 means this session holds it already.
std::string requestBlock(std::chrono::seconds wait) {
    return "DECLARE lock_handle VARCHAR2(128); lock_status INTEGER; BEGIN "
           "DBMS_LOCK.ALLOCATE_UNIQUE('DBUPDATE_UPGRADE_' || USER, lock_handle); "
           "lock_status := DBMS_LOCK.REQUEST(lock_handle, DBMS_LOCK.X_MODE, " +
           std::to_string(wait.count()) +
           ", FALSE); "
           "IF lock_status = 1 THEN RAISE_APPLICATION_ERROR(-20954, 'upgrade lock is held'); "
           "ELSIF lock_status NOT IN (0, 4) THEN RAISE_APPLICATION_ERROR(-20955, "
           "'DBMS_LOCK.REQUEST returned ' || lock_status); END IF; END;";
}

} // namespace

upgrade::RunLock lockOracleUpgrade(upgrade::Connection& connection, std::chrono::seconds wait) {
    try {
        connection.execute(requestBlock(wait));
    } catch (const upgrade::DatabaseError& error) {
        if (std::string_view(error.what()).find(lockTimedOut) != std::string_view::npos)
            throw upgrade::AnotherUpgradeRunning();
        // Most often PLS-00201 for DBMS_LOCK: the user was not granted EXECUTE on it.
        return {false, error.what()};
    }
    return {true, {}};
}

} // namespace dbupdate::provider
