// A ResultCursor that steps SQLite one row per fetch inside its session's read transaction.
#include "StreamingCursor.h"

#include "EngineSession.h"
#include "OracleErrorsOnly.h"
#include "SqliteError.h"
#include "SqliteStatement.h"
#include "exec/Executors.h"

namespace dbupdate::embedded {

StreamingCursor::StreamingCursor(EngineSession& session, std::vector<std::string> columns,
                                 SqliteStatement& statement)
    : session_(&session), statement_(&statement), columns_(std::move(columns)) {}

StreamingCursor::~StreamingCursor() {
    endRead(false);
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
    endRead(true);
}

bool StreamingCursor::step(std::vector<std::optional<std::string>>& row) {
    try {
        if (readRow(*statement_, row))
            return true;
    } catch (const SqliteError& error) {
        const OracleError mapped = session_->translate(error);
        endRead(true);
        throw mapped;
    } catch (...) {
        endRead(true);
        throw;
    }
    endRead(false);
    return false;
}

void StreamingCursor::endRead(bool failed) noexcept {
    if (!session_)
        return;
    // Reset first: the cached statement must not hold the read past its transaction.
    statement_->reset();
    std::exchange(session_, nullptr)->endRead(*this, failed);
    statement_ = nullptr;
}

} // namespace dbupdate::embedded
