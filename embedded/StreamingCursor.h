// A ResultCursor that steps SQLite one row per fetch inside its session's read transaction.
#pragma once

#include "ResultCursor.h"

#include <deque>
#include <exception>
#include <utility>

namespace dbupdate::embedded {

class EngineSession;
class SqliteStatement;

class StreamingCursor : public ResultCursor {
public:
    // `statement` is prepared and bound, in the read `session` has begun; the cursor ends
    // that read when its rows run out or it is destroyed.
    StreamingCursor(EngineSession& session, std::vector<std::string> columns,
                    SqliteStatement& statement);
    ~StreamingCursor() override;
    StreamingCursor(const StreamingCursor&) = delete;
    StreamingCursor& operator=(const StreamingCursor&) = delete;

    const std::vector<std::string>& columnNames() const override { return columns_; }
    bool fetch(std::vector<std::optional<std::string>>& row) override;

    // Reads the first row ahead, so that a query failing on it fails in query() as before.
    void readAhead();
    // Reads the remaining rows into the cursor and ends the read, keeping an error for the
    // fetch that would have met it; the session calls this before it moves on.
    void drain() noexcept;

private:
    // The next row from SQLite; ends the read at the end or on an error.
    bool step(std::vector<std::optional<std::string>>& row);
    void endRead(bool failed) noexcept;

    EngineSession* session_; // null once the read has ended
    SqliteStatement* statement_;
    std::vector<std::string> columns_;
    std::deque<std::vector<std::optional<std::string>>> buffered_;
    std::exception_ptr error_;
};

} // namespace dbupdate::embedded
