// The rows of one SELECT on the embedded database, read forward as text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

class ResultCursor {
public:
    virtual ~ResultCursor() = default;
    // Upper-case column names, as Oracle reports them.
    virtual const std::vector<std::string>& columnNames() const = 0;
    // Next row, each field as text (numbers in plain decimal, DATE as "YYYY-MM-DD HH:MM:SS"),
    // nullopt for NULL; false when no row is left. Throws OracleError.
    virtual bool fetch(std::vector<std::optional<std::string>>& row) = 0;
};

} // namespace dbupdate::embedded
