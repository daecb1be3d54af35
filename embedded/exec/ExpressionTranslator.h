// Turns an Oracle expression into SQLite SQL against one source, with Oracle's conversions.
#pragma once

#include "Source.h"

#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

enum class ValueKind { Unknown, Number, Text, Date, Raw };

ValueKind valueKindOf(const ColumnType& type);

struct Translated {
    std::string sql;
    ValueKind kind = ValueKind::Unknown;
    bool aggregate = false;                    // contains an aggregate function
    bool columnOutsideAggregate = false;       // refers to a column outside any aggregate
    const SourceColumn* column = nullptr;      // a bare column reference
    std::optional<std::size_t> literalBinding; // a bare literal: its binding
};

struct TranslationRules {
    bool sequencesAllowed = false;
    bool aggregatesAllowed = false;
    bool longAllowed = false;
};

class ExpressionTranslator {
public:
    // `source` may be null where no column may appear (DEFAULT). Literals are appended to
    // `bindings` and referred to as ?N.
    ExpressionTranslator(ExecutionContext& context, const Source* source,
                         std::vector<Binding>& bindings);

    Translated translate(const Expr& expr, const TranslationRules& rules);

    // Makes `value` suitable to compare with or store into a `target` value: converts a
    // literal at once, wraps a text column in ora_number(). Throws ORA-01722 / ORA-01861.
    void coerce(Translated& value, ValueKind target);

private:
    Translated literal(const Expr& expr);
    Translated column(const Expr& expr, const TranslationRules& rules);
    Translated sequence(const Expr& expr, const TranslationRules& rules);
    Translated function(const Expr& expr, const TranslationRules& rules);
    Translated binary(const Expr& expr, const TranslationRules& rules);
    Translated chain(const Expr& expr, const TranslationRules& rules);
    Translated signedOperand(const Expr& expr, const TranslationRules& rules);
    Translated subquery(const Expr& expr);
    std::size_t bind(Binding value);

    ExecutionContext& context_;
    const Source* source_;
    std::vector<Binding>& bindings_;
};

} // namespace dbupdate::embedded
