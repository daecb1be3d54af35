// An Oracle expression to SQLite text against the tables of one query block: bound and checked
// by the ExpressionBinder, its sequences loaded, then written by expressionText.
#pragma once

#include "ExecutionContext.h"
#include "embedded/bind/ExpressionBinder.h"
#include "embedded/bind/Source.h"
#include "embedded/bind/ValueKind.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

struct Translated {
    std::string sql;
    ValueKind kind = ValueKind::Unknown;
    bool aggregate = false;               // contains an aggregate function
    bool columnOutsideAggregate = false;  // refers to a column outside any aggregate
    const SourceColumn* column = nullptr; // a bare column reference
};

class ExpressionTranslator {
public:
    // `source` may be null where no column may appear (DEFAULT). Literals are appended to
    // `bindings` and referred to as ?N.
    ExpressionTranslator(ExecutionContext& context, const Source* source,
                         std::vector<Binding>& bindings);
    // Columns resolve over all of `scope`, the tables of one query block.
    ExpressionTranslator(ExecutionContext& context, std::vector<const Source*> scope,
                         std::vector<Binding>& bindings);

    Translated translate(const Expr& expr, const ExpressionRules& rules);

private:
    ExecutionContext& context_;
    ExpressionBinder binder_;
};

} // namespace dbupdate::embedded
