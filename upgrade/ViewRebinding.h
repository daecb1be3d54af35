// A plan's copy that binds its invalid views again after each definition, as the embedded
// engine binds the views of the database the plan copies.
#pragma once

#include "Connection.h"

#include <memory>
#include <string>
#include <vector>

namespace dbupdate::upgrade {

// A view the copy could hold by name only (its text binds to nothing there yet) is made
// from its text as soon as a definition lets that bind, so that a run which creates what
// it reads ends with it valid, as on the database.
class ViewRebindingConnection : public Connection {
public:
    // `views`: CREATE OR REPLACE VIEW statements, one per view to bind again.
    ViewRebindingConnection(std::unique_ptr<Connection> inner, std::vector<std::string> views)
        : inner_(std::move(inner)), waiting_(std::move(views)) {}

    void execute(const std::string& sql) override;
    std::unique_ptr<Cursor> open(const std::string& sql) override { return inner_->open(sql); }
    RunLock lockForUpgrade(std::chrono::seconds wait) override {
        return inner_->lockForUpgrade(wait);
    }
    bool answersLocally() const override { return inner_->answersLocally(); }

private:
    std::unique_ptr<Connection> inner_;
    std::vector<std::string> waiting_;
};

} // namespace dbupdate::upgrade
