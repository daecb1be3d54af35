// What the run tells the server about itself, for a DBA watching its sessions.
#pragma once

#include "Connection.h"

#include <cstdint>
#include <string>

namespace dbupdate::upgrade {

// Module, action and long-step progress through DBMS_APPLICATION_INFO, which every user may
// call. The first call the server refuses (an old server, the package missing) ends the
// reporting for the rest of the run, and the run goes on without it.
class SessionInfo {
public:
    explicit SessionInfo(Connection& connection) : connection_(connection) {}

    void startRun();
    void action(const std::string& stepName);
    // A new long step gets a new row of V$SESSION_LONGOPS.
    void startLongStep();
    void longStepProgress(const std::string& operation, const std::string& target,
                          std::int64_t rowsDone, std::int64_t rowsTotal);

private:
    void send(const std::string& block);

    Connection& connection_;
    bool refused_ = false;
};

} // namespace dbupdate::upgrade
