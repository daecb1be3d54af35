// A connection that writes every statement it passes on to a trace, one line each.
#pragma once

#include "Connection.h"
#include "TraceSink.h"

#include <memory>
#include <string>

namespace dbupdate::upgrade {

// Each line: the mark, the milliseconds the statement took, its text on one line, and "ok" or
// the first line of its error, separated by tabs. Only statement texts are written: the
// connection string and its password never pass through here.
class TracingConnection : public Connection {
public:
    // Takes ownership of `inner`; `trace` must outlive the connection. The mark tells apart
    // the connections of one trace ("database", "copy").
    TracingConnection(std::unique_ptr<Connection> inner, TraceSink& trace, std::string mark)
        : inner_(std::move(inner)), trace_(trace), mark_(std::move(mark)) {}

    void execute(const std::string& sql) override;
    std::unique_ptr<Cursor> open(const std::string& sql) override;
    // Traced as one line named "run lock": on a server it is a block of its own. Once the lock
    // is taken, the trace is told so.
    RunLock lockForUpgrade(std::chrono::seconds wait) override;
    bool answersLocally() const override { return inner_->answersLocally(); }

private:
    template <typename Action> decltype(auto) traced(const std::string& sql, Action&& action);

    std::unique_ptr<Connection> inner_;
    TraceSink& trace_;
    std::string mark_;
};

} // namespace dbupdate::upgrade
