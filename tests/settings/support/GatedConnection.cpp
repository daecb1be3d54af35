// A connection that holds one statement back until the test lets it go.
#include "GatedConnection.h"

#include <chrono>

namespace dbupdate::testing {

void Gate::pass(const std::string& sql) {
    if (sql != statement_)
        return;
    std::unique_lock lock(mutex_);
    waiting_ = true;
    // A front-end that never lets the test look (a run on the UI thread) fails, not hangs.
    released_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    waiting_ = false;
}

bool Gate::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

void Gate::release() {
    {
        std::lock_guard lock(mutex_);
        open_ = true;
    }
    released_.notify_all();
}

void GatedConnection::execute(const std::string& sql) {
    gate_.pass(sql);
    inner_->execute(sql);
}

std::unique_ptr<upgrade::Cursor> GatedConnection::open(const std::string& sql) {
    gate_.pass(sql);
    return inner_->open(sql);
}

} // namespace dbupdate::testing
