// A connection that holds one statement back until the test lets it go, so a window test can
// look at the window while the run is still going.
#pragma once

#include "upgrade/Connection.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace dbupdate::testing {

class Gate {
public:
    explicit Gate(std::string statement) : statement_(std::move(statement)) {}
    ~Gate() { release(); }

    // Called by the worker: blocks while `sql` is the gated statement and the gate is shut
    // (10 seconds at most).
    void pass(const std::string& sql);
    // True while the worker waits at the gate.
    bool waiting() const;
    void release();

private:
    std::string statement_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool waiting_ = false;
    bool open_ = false;
};

// Passes every statement to `inner` after the gate.
class GatedConnection : public upgrade::Connection {
public:
    GatedConnection(std::unique_ptr<upgrade::Connection> inner, Gate& gate)
        : inner_(std::move(inner)), gate_(gate) {}

    void execute(const std::string& sql) override;
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override;
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override {
        return inner_->lockForUpgrade(wait);
    }

private:
    std::unique_ptr<upgrade::Connection> inner_;
    Gate& gate_;
};

} // namespace dbupdate::testing
