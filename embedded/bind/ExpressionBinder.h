// Resolves an Oracle expression against the tables of its query block and the catalogue, and
// checks it: where ORA-00904, ORA-00918, ORA-00932 and the other errors of an expression's
// meaning are decided, before any SQLite text is written.
#pragma once

#include "BindContext.h"
#include "Binding.h"
#include "BoundExpression.h"
#include "Source.h"

#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

// What may appear where the expression stands.
struct ExpressionRules {
    bool sequencesAllowed = false;
    bool aggregatesAllowed = false;
    bool longAllowed = false;
    bool rownumAllowed = false;         // the select list numbers its rows
    bool outerJoinMarksAllowed = false; // a condition that joins a table marked (+)
};

// The tables of the query blocks that enclose a subquery, the nearest first: its correlated
// columns resolve there.
using OuterScopes = std::vector<std::vector<const Source*>>;

// A NEXTVAL reference of the running statement: each gets its own number, so that a row draws
// one value per sequence however often the statement names it.
BoundExpr boundNextval(SessionState& state, const SessionState::SequenceKey& sequence);

// COUNT, MAX, MIN, SUM, AVG.
bool isAggregateName(const std::string& name);

// A column of a source, as the select list's `*` and a column reference bind it.
BoundExpr boundColumn(const SourceColumn& column);

class ExpressionBinder {
public:
    // Columns resolve over all of `scope`, the tables of one query block; an empty scope admits
    // no column (DEFAULT). Literals are appended to `bindings`. Sequences the expression names
    // are noted in the context for the executor to load, and each reference gets its number
    // in the session state. A column
    // found in no table of `scope` is looked for in `outer`.
    ExpressionBinder(BindContext& context, std::vector<const Source*> scope,
                     std::vector<Binding>& bindings, OuterScopes outer = {});

    BoundExpr bind(const Expr& expr, const ExpressionRules& rules);
    // The subquery of SET (a, b, …) = (subquery): one value for each of `columns`.
    std::vector<BoundExpr> bindRow(const Expr& subquery, std::size_t columns);

    // Makes `value` suitable to compare with or store into a `target` value: converts a
    // literal at once, marks a text value to be read as a number. Throws ORA-01722 / ORA-01861.
    void coerce(BoundExpr& value, ValueKind target);

private:
    BoundExpr literal(const Expr& expr);
    BoundExpr column(const Expr& expr, const ExpressionRules& rules);
    BoundExpr sequence(const Expr& expr, const ExpressionRules& rules);
    BoundExpr function(const Expr& expr, const ExpressionRules& rules);
    BoundExpr membership(const Expr& expr, const ExpressionRules& rules);
    BoundExpr aggregate(const Expr& expr, const ExpressionRules& rules);
    BoundExpr binary(const Expr& expr, const ExpressionRules& rules);
    BoundExpr chain(const Expr& expr, const ExpressionRules& rules);
    BoundExpr dateArithmetic(const Expr& expr, BoundExpr result, BoundExpr left, BoundExpr right);
    BoundExpr likeEscape(const Expr& escape, const ExpressionRules& rules,
                         const BoundExpr& pattern);
    // FunctionBinder.cpp: NULLIF, GREATEST, LEAST, CONCAT, CAST, EXTRACT, LAST_DAY; nullopt
    // for another name.
    std::optional<BoundExpr> specialFunction(const Expr& expr, const ExpressionRules& rules);
    BoundExpr signedOperand(const Expr& expr, const ExpressionRules& rules);
    // A subquery of the form given (Subquery, Exists, InSubquery), bound with this binder's
    // tables as its nearest enclosing ones.
    BoundExpr subquery(const Expr& expr, BoundExpr::Form form, const ExpressionRules& rules);
    BoundExpr numericFunction(const Expr& expr, std::string_view function, std::size_t fewest,
                              std::size_t most, const ExpressionRules& rules);
    // FunctionBinder.cpp: nullopt for a name it does not know.
    std::optional<BoundExpr> scalarFunction(const Expr& expr, const ExpressionRules& rules);
    BoundExpr caseExpression(const Expr& expr, const ExpressionRules& rules);
    void bindDecode(BoundExpr& decode);
    std::vector<BoundExpr> bindAll(const Expr& expr, const ExpressionRules& rules,
                                   BoundExpr& result);
    std::size_t addBinding(Binding value);

    BindContext& context_;
    std::vector<const Source*> scope_;
    std::vector<Binding>& bindings_;
    OuterScopes outer_;
};

} // namespace dbupdate::embedded
