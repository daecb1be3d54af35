// Bounded waits for locks other sessions hold: short waits retried within one budget.
#pragma once

#include "Connection.h"
#include "StatementObject.h"
#include "StepSink.h"

#include <chrono>
#include <stdexcept>
#include <string>

namespace dbupdate::upgrade {

inline constexpr std::chrono::seconds defaultLockWait{60};

// A statement still refused for a lock when its budget ran out. Not a DatabaseError: the step
// runner must not list it as a failed change and go on, the run stops here and the next run
// takes it up from the same probe.
class LockWaitExceeded : public std::runtime_error {
public:
    explicit LockWaitExceeded(const std::string& message) : std::runtime_error(message) {}
};

struct LockWaitTimes {
    std::chrono::milliseconds budget = defaultLockWait;
    // How long one DDL statement may queue behind a lock: the application's later writers of
    // that table queue behind it for as long, so this stays short.
    std::chrono::seconds ddlWait{2};
    // Between two tries, for servers that refuse at once instead of waiting.
    std::chrono::milliseconds pause{250};
};

// Retries each statement refused with ORA-00054 until `times.budget` has passed, saying once
// through `sink` that it waits; then throws LockWaitExceeded naming the object and, where the
// user may read it, the session that holds it.
class LockWaitConnection : public Connection {
public:
    // Sets the session's DDL lock timeout; a server that has none is waited for by retrying.
    LockWaitConnection(Connection& inner, StepSink& sink, LockWaitTimes times);

    void execute(const std::string& sql) override;
    std::unique_ptr<Cursor> open(const std::string& sql) override;
    RunLock lockForUpgrade(std::chrono::seconds wait) override {
        return inner_.lockForUpgrade(wait);
    }

private:
    template <class Call> auto retrying(const std::string& sql, Call call);
    std::string holderOf(const std::string& object);

    Connection& inner_;
    StepSink& sink_;
    LockWaitTimes times_;
};

} // namespace dbupdate::upgrade
