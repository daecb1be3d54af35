// A connection that counts every statement and lock request reaching the one it wraps.
#pragma once

#include "upgrade/Connection.h"

#include <chrono>
#include <memory>
#include <string>

namespace dbupdate::testing {

class CountingConnection : public upgrade::Connection {
public:
    explicit CountingConnection(upgrade::Connection& inner) : inner_(inner) {}

    void execute(const std::string& sql) override {
        ++statements;
        inner_.execute(sql);
    }
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override {
        ++statements;
        return inner_.open(sql);
    }
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override {
        ++statements;
        return inner_.lockForUpgrade(wait);
    }
    bool answersLocally() const override { return inner_.answersLocally(); }

    long statements = 0;

private:
    upgrade::Connection& inner_;
};

} // namespace dbupdate::testing
