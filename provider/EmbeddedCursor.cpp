// The rows of one SELECT on an embedded database, as the query contract reads them.
#include "EmbeddedCursor.h"

#include "EmbeddedError.h"

namespace dbupdate::provider {

EmbeddedCursor::EmbeddedCursor(std::unique_ptr<embedded::ResultCursor> cursor)
    : cursor_(std::move(cursor)) {}

const std::vector<std::string>& EmbeddedCursor::columnNames() const {
    return cursor_->columnNames();
}

bool EmbeddedCursor::fetch(upgrade::Row& row) {
    // The engine may fill part of a row before it fails; the caller's row stays as it was.
    upgrade::Row next;
    if (!reportingEmbeddedErrors([&] { return cursor_->fetch(next); }))
        return false;
    row = std::move(next);
    return true;
}

} // namespace dbupdate::provider
