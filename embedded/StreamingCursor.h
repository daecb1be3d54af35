// A ResultCursor that steps SQLite one row per fetch inside its session's read transaction.
#pragma once

#include "ResultCursor.h"

#include <deque>
#include <exception>
#include <utility>

namespace dbupdate::embedded {

class EngineError;
class SqliteError;
class SqliteStatement;
class StreamingCursor;

// How a read that began its own transaction ends it.
enum class ReadEnd { Commit, RollBack };

// The session side of a streaming read: the cursor ends the read, and maps SQLite's failures
// through it. The session keeps a pointer to the one cursor whose read is open; the cursor keeps
// one to the session until its read ends, so either may go first.
class ReadOwner {
public:
    virtual EngineError translate(const SqliteError& error) = 0;
    // Called by the cursor once it has reset its statement.
    virtual void endRead(StreamingCursor& cursor, ReadEnd end) noexcept = 0;

protected:
    ~ReadOwner() = default;
};

class StreamingCursor : public ResultCursor {
public:
    // `statement` is prepared and bound, in the read `session` has begun; the cursor ends
    // that read when its rows run out or it is destroyed.
    StreamingCursor(ReadOwner& session, std::vector<std::string> columns,
                    SqliteStatement& statement);
    ~StreamingCursor() override;
    StreamingCursor(const StreamingCursor&) = delete;
    StreamingCursor& operator=(const StreamingCursor&) = delete;

    const std::vector<std::string>& columnNames() const override { return columns_; }
    bool fetch(std::vector<std::optional<std::string>>& row) override;

    // Reads the first row ahead, so that a query failing on it fails in query() as before.
    void readAhead();
    // Reads the remaining rows into the cursor and ends the read, keeping an error for the
    // fetch that would have met it; the session calls this before it moves on, and the read
    // rolls back.
    void drain() noexcept;

private:
    // The next row from SQLite; ends the read at the end or on an error.
    bool step(std::vector<std::optional<std::string>>& row);
    void endRead(ReadEnd end) noexcept;

    ReadOwner* session_; // null once the read has ended
    SqliteStatement* statement_;
    std::vector<std::string> columns_;
    std::deque<std::vector<std::optional<std::string>>> buffered_;
    std::exception_ptr error_;
};

} // namespace dbupdate::embedded
