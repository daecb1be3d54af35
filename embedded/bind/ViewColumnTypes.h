// The types the columns of a view, or of a table created AS SELECT, take from the select items
// of its query, as the dictionary lists them.
#pragma once

#include "Binding.h"
#include "BoundQuery.h"
#include "embedded/catalog/CatalogObjects.h"

#include <optional>
#include <vector>

namespace dbupdate::embedded {

struct SelectedColumnType {
    // nullopt when the engine cannot tell (a dictionary view's column); a NULL is a text of
    // length zero.
    std::optional<ColumnType> type;
    // A bare column of a NOT NULL table column, through views too, in a query of one block.
    bool notNull = false;
};

// Select item `item` of `query`, combined with the same item of the blocks its set operators
// join: a bare column keeps its type, an expression gets the type Oracle derives for it.
SelectedColumnType selectedColumnType(const BoundQuery& query, std::size_t item,
                                      const std::vector<Binding>& bindings);

// The view column of select item `item`: its type, or for a text or raw expression whose
// length the engine cannot tell, its datatype name alone.
void describeViewColumn(const BoundQuery& query, std::size_t item,
                        const std::vector<Binding>& bindings, ViewColumn& column);

} // namespace dbupdate::embedded
