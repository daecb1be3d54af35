// The rows of one SELECT on an embedded database, as the query contract reads them.
#pragma once

#include "embedded/ResultCursor.h"
#include "upgrade/Cursor.h"

#include <memory>

namespace dbupdate::provider {

class EmbeddedCursor : public upgrade::Cursor {
public:
    explicit EmbeddedCursor(std::unique_ptr<embedded::ResultCursor> cursor);

    const std::vector<std::string>& columnNames() const override;
    bool fetch(upgrade::Row& row) override;

private:
    std::unique_ptr<embedded::ResultCursor> cursor_;
};

} // namespace dbupdate::provider
