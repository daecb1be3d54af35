// A query block with its names resolved and its rules checked: the FROM list and how its tables
// join, the select list with its headings, the conditions, groups and sort keys. All that the
// SQLite text of a query is then written from.
#pragma once

#include "BoundExpression.h"
#include "Source.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

struct BoundJoin {
    const Source* source = nullptr;
    Join::Type type = Join::Type::Cross; // how it joins the sources placed before it
    // The conjuncts of its ON. On the first source they filter the whole query: a table marked
    // (+) that joins no other.
    std::vector<BoundExpr> on;
};

// The bound parts point into `sources`: a BoundFrom moves, it is never copied.
struct BoundFrom {
    BoundFrom() = default;
    BoundFrom(BoundFrom&&) = default;
    BoundFrom& operator=(BoundFrom&&) = default;
    BoundFrom(const BoundFrom&) = delete;
    BoundFrom& operator=(const BoundFrom&) = delete;

    std::vector<Source> sources;       // in written order
    std::vector<BoundJoin> joins;      // the sources in the order they are joined
    std::vector<BoundExpr> where;      // the conjuncts of WHERE left after the joins took theirs
    std::optional<long long> rowLimit; // from ROWNUM conditions
    std::vector<const Source*> scope() const;
};

struct BoundSelectItem {
    BoundExpr expr;
    std::string heading;                  // the column name Oracle reports
    const SourceColumn* column = nullptr; // a bare column of a source
    const Source* source = nullptr;       // the source of `column`
    bool aliased = false;                 // the heading is an alias written for it
};

struct BoundOrderKey {
    std::optional<std::size_t> position; // ORDER BY 2 or an alias: the select item, from 1
    BoundExpr expr;                      // any other key
    bool descending = false;
    std::optional<bool> nullsFirst; // as written; else NULLs sort as the largest value
};

struct BoundQuery;

struct BoundSetOperation {
    SetOperation::Type type = SetOperation::Type::Union;
    std::shared_ptr<const BoundQuery> query;
};

struct BoundQuery {
    BoundFrom from;
    bool distinct = false;
    std::vector<BoundSelectItem> items; // `*` and `t.*` expanded
    std::vector<BoundExpr> groupBy;
    std::optional<BoundExpr> having;
    bool aggregated = false; // grouped, or aggregates in its select list, HAVING or ORDER BY
    // Aggregates in ORDER BY alone, without GROUP BY: one row, which its sort keys leave as is.
    bool aggregatedInOrderOnly = false;
    // The blocks combined with this one; `orderBy` then sorts the whole, by position only.
    std::vector<BoundSetOperation> setOperations;
    std::vector<BoundOrderKey> orderBy;
};

} // namespace dbupdate::embedded
