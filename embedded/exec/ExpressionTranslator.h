// Turns an Oracle expression into SQLite SQL against one source, with Oracle's conversions.
#pragma once

#include "Source.h"

#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

enum class ValueKind { Unknown, Number, Text, Date, Raw };

ValueKind valueKindOf(const ColumnType& type);

// A NEXTVAL reference of the running statement: each gets its own number, so that a row
// draws one value per sequence however often the statement names it.
std::string nextvalSql(SessionState& state, const std::string& owner, const std::string& name);

struct Translated {
    std::string sql;
    ValueKind kind = ValueKind::Unknown;
    bool aggregate = false;              // contains an aggregate function
    bool columnOutsideAggregate = false; // refers to a column outside any aggregate
    // Compares with blank-padded semantics against another such value: a CHAR or NCHAR
    // value, a text literal, USER.
    bool blankPadded = false;
    const SourceColumn* column = nullptr;      // a bare column reference
    std::optional<std::size_t> literalBinding; // a bare literal: its binding
};

struct TranslationRules {
    bool sequencesAllowed = false;
    bool aggregatesAllowed = false;
    bool longAllowed = false;
    bool rownumAllowed = false;         // the select list numbers its rows
    bool outerJoinMarksAllowed = false; // a condition that joins a table marked (+)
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
    Translated numericFunction(const Expr& expr, const char* sqlName, std::size_t fewest,
                               std::size_t most, const TranslationRules& rules);
    static bool isNumberComparison(const Translated& left, const Translated& right);
    // ScalarTranslation.cpp: nullopt for a name it does not know.
    std::optional<Translated> scalarFunction(const Expr& expr, const TranslationRules& rules);
    Translated caseExpression(const Expr& expr, const TranslationRules& rules);
    std::string decodeText(std::vector<Translated>& args, ValueKind& kind);
    std::vector<Translated> translateAll(const Expr& expr, const TranslationRules& rules,
                                         Translated& result);
    static bool isBlankPaddedComparison(const Translated& left, const Translated& right);
    std::size_t bind(Binding value);

    ExecutionContext& context_;
    std::vector<const Source*> scope_;
    std::vector<Binding>& bindings_;
};

} // namespace dbupdate::embedded
