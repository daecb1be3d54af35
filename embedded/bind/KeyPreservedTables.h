// The key-preserved tables of a join: those whose every row is at most one row of the join,
// the only tables a change through a join view may write.
#pragma once

#include "BoundQuery.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

// The source of `from` whose column `column` is; nullopt for a column of no source of it.
std::optional<std::size_t> sourceOfColumn(const BoundFrom& from, const SourceColumn* column);

// For each source of `from`, in written order, whether it is key-preserved: starting from it,
// every other source is reached by equating all columns of one of its keys (an enabled primary
// or unique key, or a unique index of columns) with columns of sources already reached or with
// literals; and no outer join may supply it as nulls.
std::vector<bool> keyPreservedSources(const BoundFrom& from);

// For each source of `from`, whether an outer join may leave it without a row, filled with nulls.
std::vector<bool> nullSuppliedSources(const BoundFrom& from);

// The columns of source `source` that a condition of `from` (its WHERE, the joins' ON) meets
// with a column of another source: the columns that join it.
std::vector<std::string> joinColumns(const BoundFrom& from, std::size_t source);

} // namespace dbupdate::embedded
