// A connection that answers success to chosen changes without making them, as a server may
// for a statement that changed nothing; everything else reaches the inner connection.
#pragma once

#include "upgrade/Connection.h"

#include <memory>
#include <set>
#include <string>

namespace dbupdate::testing {

class UnmadeChangeConnection : public upgrade::Connection {
public:
    UnmadeChangeConnection(std::unique_ptr<upgrade::Connection> inner, std::set<std::string> unmade)
        : inner_(std::move(inner)), unmade_(std::move(unmade)) {}

    void execute(const std::string& sql) override {
        if (!unmade_.count(sql))
            inner_->execute(sql);
    }
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override {
        return inner_->open(sql);
    }
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override {
        return inner_->lockForUpgrade(wait);
    }
    bool answersLocally() const override { return inner_->answersLocally(); }

private:
    std::unique_ptr<upgrade::Connection> inner_;
    std::set<std::string> unmade_;
};

} // namespace dbupdate::testing
