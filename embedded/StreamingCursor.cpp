// A ResultCursor that steps SQLite one row per fetch inside its session's read transaction.
#include "StreamingCursor.h"

#include "embedded/error/EngineError.h"
#include "embedded/error/OracleErrorsOnly.h"
#include "embedded/exec/Executors.h"
#include "embedded/storage/SqliteError.h"
#include "embedded/storage/SqliteStatement.h"

namespace dbupdate::embedded {

StreamingCursor::StreamingCursor(ReadOwner& session, std::vector<std::string> columns,
                                 SqliteStatement& statement)
    : session_(&session), statement_(&statement), columns_(std::move(columns)) {}

StreamingCursor::~StreamingCursor() {
    endRead(ReadEnd::Commit);
}

bool StreamingCursor::fetch(std::vector<std::optional<std::string>>& row) {
    return oracleErrorsOnly([&] {
        if (!buffered_.empty()) {
            row = std::move(buffered_.front());
            buffered_.pop_front();
            return true;
        }
        if (session_)
            return step(row);
        if (error_)
            std::rethrow_exception(std::exchange(error_, nullptr));
        return false;
    });
}

void StreamingCursor::readAhead() {
    std::vector<std::optional<std::string>> row;
    if (step(row))
        buffered_.push_back(std::move(row));
}

void StreamingCursor::drain() noexcept {
    try {
        std::vector<std::optional<std::string>> row;
        while (session_ && step(row))
            buffered_.push_back(std::move(row));
    } catch (...) {
        error_ = std::current_exception();
    }
    endRead(ReadEnd::RollBack);
}

bool StreamingCursor::step(std::vector<std::optional<std::string>>& row) {
    try {
        if (readRow(*statement_, row))
            return true;
    } catch (const SqliteError& error) {
        const EngineError mapped = session_->translate(error);
        endRead(ReadEnd::RollBack);
        throw mapped;
    } catch (...) {
        endRead(ReadEnd::RollBack);
        throw;
    }
    endRead(ReadEnd::Commit);
    return false;
}

void StreamingCursor::endRead(ReadEnd end) noexcept {
    if (!session_)
        return;
    // Reset first: the cached statement must not hold the read past its transaction.
    statement_->reset();
    std::exchange(session_, nullptr)->endRead(*this, end);
    statement_ = nullptr;
}

} // namespace dbupdate::embedded
