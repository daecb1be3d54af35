// The rows of one opened statement, read forward as text.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dbupdate::upgrade {

// A field is its value as text (numbers in plain decimal form), or nullopt for NULL.
using Row = std::vector<std::optional<std::string>>;

class Cursor {
public:
    virtual ~Cursor() = default;

    // Column names as the server reports them.
    virtual const std::vector<std::string>& columnNames() const = 0;

    // Reads the next row into `row`; false, with `row` untouched, when no row is left.
    // Throws DatabaseError when the server fails while fetching.
    virtual bool fetch(Row& row) = 0;
};

} // namespace dbupdate::upgrade
