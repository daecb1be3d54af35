// The rows of one statement run through ODBC, read forward as text.
#pragma once

#include "OdbcHandle.h"
#include "upgrade/Cursor.h"

#include <string>
#include <string_view>
#include <vector>

namespace dbupdate::provider {

class OdbcCursor : public upgrade::Cursor {
public:
    // Takes ownership of an executed statement. `password` (held by the connection, which
    // outlives this cursor) is blotted out of any message. Throws upgrade::DatabaseError when
    // the statement returns no result set.
    OdbcCursor(OdbcHandle statement, std::string_view password);

    const std::vector<std::string>& columnNames() const override { return names_; }
    bool fetch(upgrade::Row& row) override;

private:
    std::optional<std::string> field(SQLUSMALLINT column);

    OdbcHandle statement_;
    std::string_view password_;
    std::vector<std::string> names_;
    // DECIMAL and NUMERIC columns, whose text a driver may pad with zeros after the point.
    std::vector<bool> exactNumeric_;
    bool finished_ = false;
};

} // namespace dbupdate::provider
