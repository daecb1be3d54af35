// Resolves and checks an Oracle expression, binding its literals, before SQLite text is written.
#include "ExpressionBinder.h"

#include "QueryBinder.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/StoredNumber.h"
#include "embedded/types/ValueText.h"

#include <algorithm>
#include <array>

namespace dbupdate::embedded {

namespace {

// Oracle functions the engine does not provide; other unknown names are invalid identifiers.
constexpr std::array unsupportedFunctions{"NEXT_DAY", "REMAINDER"};

struct NumericFunction {
    std::string_view name;
    std::string_view function;
    std::size_t fewest;
    std::size_t most;
};

// Oracle's numeric functions and the exact ones that compute them.
constexpr NumericFunction numericFunctions[] = {
    {"ABS", "ora_abs", 1, 1},
    {"SIGN", "ora_sign", 1, 1},
    {"CEIL", "ora_ceil", 1, 1},
    {"FLOOR", "ora_floor", 1, 1},
    {"ROUND", "ora_round", 1, 2},
    {"TRUNC", "ora_trunc", 1, 2},
    {"MOD", "ora_mod", 2, 2},
    {"POWER", "ora_power", 2, 2},
    {"REMAINDER", "ora_remainder", 2, 2},
};

Binding numberBinding(const Decimal& number) {
    return std::visit([](const auto& form) { return Binding{form}; }, storedForm(number));
}

// A column of a table or view whose values are numbers in their stored forms.
bool isNumberTableColumn(const BoundExpr& expr) {
    return expr.form == BoundExpr::Form::Column && expr.column->type &&
           expr.column->type->isDecimal();
}

// A number literal stored as an INTEGER or a REAL; longer numbers are bound as text.
bool isOrderedNumber(const BoundExpr& expr, const std::vector<Binding>& bindings) {
    if (expr.form != BoundExpr::Form::Literal || expr.kind != ValueKind::Number)
        return false;
    const Binding& binding = bindings[expr.binding];
    return std::holds_alternative<std::int64_t>(binding) || std::holds_alternative<double>(binding);
}

std::string quotedName(const std::vector<Identifier>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty())
            text += ".";
        text += "\"" + name.name + "\"";
    }
    return text;
}

BoundExpr plain(BoundExpr::Form form, ValueKind kind) {
    BoundExpr result;
    result.form = form;
    result.kind = kind;
    return result;
}

void absorb(BoundExpr& result, const BoundExpr& part) {
    result.aggregate |= part.aggregate;
    result.columnOutsideAggregate |= part.columnOutsideAggregate;
}

// Wraps `operand` as the only argument of a `form` node that keeps its kind and flags.
BoundExpr wrapped(BoundExpr::Form form, BoundExpr operand) {
    BoundExpr result;
    result.form = form;
    result.kind = operand.kind;
    result.aggregate = operand.aggregate;
    result.columnOutsideAggregate = operand.columnOutsideAggregate;
    result.blankPadded = operand.blankPadded;
    result.args.push_back(std::move(operand));
    return result;
}

} // namespace

bool isAggregateName(const std::string& name) {
    return name == "COUNT" || name == "MAX" || name == "MIN" || name == "SUM" || name == "AVG";
}

BoundExpr boundNextval(SessionState& state, const SessionState::SequenceKey& sequence) {
    BoundExpr result = plain(BoundExpr::Form::Nextval, ValueKind::Number);
    result.sequence = sequence;
    result.reference = state.nextvalOccurrences++;
    return result;
}

ExpressionBinder::ExpressionBinder(BindContext& context, std::vector<const Source*> scope,
                                   std::vector<Binding>& bindings, OuterScopes outer)
    : context_(context), scope_(std::move(scope)), bindings_(bindings), outer_(std::move(outer)) {}

BoundExpr boundColumn(const SourceColumn& column) {
    BoundExpr result;
    result.form = BoundExpr::Form::Column;
    result.kind = column.type   ? valueKindOf(*column.type)
                  : column.kind ? *column.kind
                                : (column.numeric ? ValueKind::Number : ValueKind::Text);
    result.blankPadded = column.type && column.type->isBlankPadded();
    result.column = &column;
    result.columnOutsideAggregate = true;
    return result;
}

std::size_t ExpressionBinder::addBinding(Binding value) {
    bindings_.push_back(std::move(value));
    return bindings_.size() - 1;
}

BoundExpr ExpressionBinder::bind(const Expr& expr, const ExpressionRules& rules) {
    using Kind = Expr::Kind;
    switch (expr.kind) {
    case Kind::Number:
    case Kind::String:
    case Kind::Date:
    case Kind::Null:
        return literal(expr);
    case Kind::Column:
        return column(expr, rules);
    case Kind::Pseudo:
        if (expr.pseudocolumn == "USER") {
            BoundExpr user = plain(BoundExpr::Form::User, ValueKind::Text);
            user.blankPadded = true;
            return user;
        }
        if (expr.pseudocolumn == "ROWNUM") {
            // Conditions on ROWNUM become a row limit before binding; any other use is beyond
            // what the engine follows.
            if (!rules.rownumAllowed)
                throw EngineError(ErrorKind::Unimplemented, {}, expr.begin);
            BoundExpr rownum = plain(BoundExpr::Form::Rownum, ValueKind::Number);
            rownum.columnOutsideAggregate = true;
            return rownum;
        }
        return plain(BoundExpr::Form::Sysdate, ValueKind::Date);
    case Kind::Sequence:
        return sequence(expr, rules);
    case Kind::Function:
        return function(expr, rules);
    case Kind::Unary:
        if (expr.op == "NOT")
            return wrapped(BoundExpr::Form::Not, bind(*expr.args[0], rules));
        return signedOperand(expr, rules);
    case Kind::Binary:
        return binary(expr, rules);
    case Kind::IsNull: {
        BoundExpr test = wrapped(BoundExpr::Form::IsNull, bind(*expr.args[0], rules));
        test.kind = ValueKind::Unknown;
        test.negated = expr.negated;
        return test;
    }
    case Kind::Subquery:
        return subquery(expr, BoundExpr::Form::Subquery, rules);
    case Kind::Exists:
        return subquery(expr, BoundExpr::Form::Exists, rules);
    case Kind::Case:
        return caseExpression(expr, rules);
    }
    throw EngineError(ErrorKind::MissingExpression, {}, expr.begin);
}

// A run of signs (- - + x) is one negation or none, so that SQLite's parser, which takes only
// so many nested levels, sees one.
BoundExpr ExpressionBinder::signedOperand(const Expr& expr, const ExpressionRules& rules) {
    const Expr* inner = &expr;
    bool negated = false;
    bool anyMinus = false;
    while (inner->kind == Expr::Kind::Unary && inner->op != "NOT") {
        if (inner->op == "-") {
            negated = !negated;
            anyMinus = true;
        }
        inner = inner->args[0].get();
    }
    BoundExpr operand = bind(*inner, rules);
    if (operand.kind == ValueKind::Date) {
        if (anyMinus)
            throw EngineError(ErrorKind::InconsistentTypes, {"NUMBER", "DATE"}, expr.begin);
    } else {
        coerce(operand, ValueKind::Number);
        operand.kind = ValueKind::Number;
    }
    BoundExpr sign = wrapped(BoundExpr::Form::Sign, std::move(operand));
    sign.negated = negated;
    return sign;
}

BoundExpr ExpressionBinder::literal(const Expr& expr) {
    BoundExpr result;
    result.form = BoundExpr::Form::Literal;
    switch (expr.kind) {
    case Expr::Kind::Number: {
        const auto number = Decimal::parse(expr.literal);
        if (!number)
            throw EngineError(ErrorKind::InvalidNumber, {}, expr.begin);
        result.binding = addBinding(numberBinding(*number));
        result.kind = ValueKind::Number;
        break;
    }
    case Expr::Kind::String:
        result.binding = addBinding(expr.literal);
        result.kind = ValueKind::Text;
        result.blankPadded = true;
        break;
    case Expr::Kind::Date:
        result.binding = addBinding(expr.literal + " 00:00:00");
        result.kind = ValueKind::Date;
        break;
    default:
        result.form = BoundExpr::Form::Null;
    }
    return result;
}

BoundExpr ExpressionBinder::column(const Expr& expr, const ExpressionRules& rules) {
    if (scope_.empty() && outer_.empty())
        throw EngineError(ErrorKind::ColumnNotAllowed, {}, expr.begin);
    if (expr.outerJoin && !rules.outerJoinMarksAllowed)
        throw EngineError(ErrorKind::OuterJoinNotAllowed, {}, expr.begin);
    const SourceColumn* found = resolveColumn(scope_, expr.names).column;
    for (const auto& enclosing : outer_) {
        if (found)
            break;
        const ResolvedColumn correlated = resolveColumn(enclosing, expr.names);
        if (!correlated.column)
            continue;
        if (correlated.column->type && correlated.column->type->isLong() && !rules.longAllowed)
            throw EngineError(ErrorKind::IllegalLongUse, {}, expr.begin);
        // Inside the subquery it is a value of the enclosing row, like a literal.
        BoundExpr outerColumn = boundColumn(*correlated.column);
        outerColumn.columnOutsideAggregate = false;
        if (correlated.source->sqlName.empty())
            outerColumn.qualifier = correlated.source->from;
        return outerColumn;
    }
    if (!found && expr.names.size() == 1 && !expr.names[0].quoted) {
        if (expr.names[0].name == "SESSIONTIMEZONE")
            return plain(BoundExpr::Form::SessionTimeZone, ValueKind::Text);
        if (expr.names[0].name == "DBTIMEZONE")
            return plain(BoundExpr::Form::DbTimeZone, ValueKind::Text);
    }
    if (!found)
        throw EngineError(ErrorKind::InvalidIdentifier, {quotedName(expr.names)}, expr.begin);
    if (found->type && found->type->isLong() && !rules.longAllowed)
        throw EngineError(ErrorKind::IllegalLongUse, {}, expr.begin);
    return boundColumn(*found);
}

BoundExpr ExpressionBinder::sequence(const Expr& expr, const ExpressionRules& rules) {
    const std::string owner = expr.names.size() == 2 ? expr.names[0].name : context_.state.user;
    const SessionState::SequenceKey key{owner, expr.names.back().name};
    if (!context_.namedSequences.count(key)) {
        if (!context_.catalog.findSequence(key.first, key.second))
            throw EngineError(ErrorKind::SequenceNotFound, {}, expr.begin);
        context_.namedSequences.insert(key);
    }
    if (!rules.sequencesAllowed)
        throw EngineError(ErrorKind::SequenceNotAllowed, {}, expr.begin);
    if (expr.sequenceValue == Expr::SequenceValue::Next) {
        context_.state.statementNextvals.insert(key);
        return boundNextval(context_.state, key);
    }
    BoundExpr currval = plain(BoundExpr::Form::Currval, ValueKind::Number);
    currval.sequence = key;
    currval.reference = context_.state.nextvalOccurrences++;
    return currval;
}

BoundExpr ExpressionBinder::membership(const Expr& expr, const ExpressionRules& rules) {
    if (expr.subquery)
        return subquery(expr, BoundExpr::Form::InSubquery, rules);
    BoundExpr result;
    result.form = expr.functionName == "BETWEEN" ? BoundExpr::Form::Between : BoundExpr::Form::In;
    BoundExpr subject = bind(*expr.args[0], rules);
    absorb(result, subject);
    const ValueKind subjectKind = subject.kind;
    result.args.push_back(std::move(subject));
    for (std::size_t i = 1; i < expr.args.size(); ++i) {
        BoundExpr operand = bind(*expr.args[i], rules);
        coerce(operand, subjectKind);
        absorb(result, operand);
        result.args.push_back(std::move(operand));
    }
    result.boundsInStoredOrder =
        result.form == BoundExpr::Form::Between && isNumberTableColumn(result.args[0]) &&
        isOrderedNumber(result.args[1], bindings_) && isOrderedNumber(result.args[2], bindings_);
    return result;
}

BoundExpr ExpressionBinder::aggregate(const Expr& expr, const ExpressionRules& rules) {
    const std::string& name = expr.functionName;
    if (!rules.aggregatesAllowed)
        throw EngineError(ErrorKind::GroupFunctionNotAllowed, {}, expr.begin);
    BoundExpr result = plain(BoundExpr::Form::Aggregate, ValueKind::Number);
    result.aggregate = true;
    result.op = name;
    result.distinct = expr.distinct;
    if (expr.star) {
        if (name != "COUNT")
            throw EngineError(ErrorKind::MissingExpression, {}, expr.begin);
        result.star = true;
        return result;
    }
    if (expr.args.size() != 1)
        throw EngineError(ErrorKind::InvalidNumberOfArguments, {}, expr.begin);
    ExpressionRules inner = rules;
    inner.aggregatesAllowed = false;
    inner.sequencesAllowed = false;
    // ROWNUM numbers rows before they are aggregated; the engine's numbering comes after.
    inner.rownumAllowed = false;
    BoundExpr argument = bind(*expr.args[0], inner);
    if (name == "SUM" || name == "AVG")
        coerce(argument, ValueKind::Number);
    if (name == "MAX" || name == "MIN") {
        result.kind = argument.kind;
        result.blankPadded = argument.blankPadded;
    }
    result.args.push_back(std::move(argument));
    return result;
}

BoundExpr ExpressionBinder::function(const Expr& expr, const ExpressionRules& rules) {
    const std::string& name = expr.functionName;
    if (name == "BETWEEN" || name == "IN")
        return membership(expr, rules);
    if (isAggregateName(name))
        return aggregate(expr, rules);
    for (const auto& numeric : numericFunctions)
        if (name == numeric.name)
            return numericFunction(expr, numeric.function, numeric.fewest, numeric.most, rules);
    if (name == "NVL") {
        if (expr.args.size() != 2 || expr.star)
            throw EngineError(ErrorKind::InvalidNumberOfArguments, {}, expr.begin);
        BoundExpr result;
        result.form = BoundExpr::Form::Nvl;
        for (const auto& argument : expr.args) {
            BoundExpr operand = bind(*argument, rules);
            if (result.kind == ValueKind::Unknown)
                result.kind = operand.kind;
            else
                coerce(operand, result.kind);
            absorb(result, operand);
            result.args.push_back(std::move(operand));
        }
        return result;
    }
    if (auto special = specialFunction(expr, rules))
        return std::move(*special);
    if (auto scalar = scalarFunction(expr, rules))
        return std::move(*scalar);
    if (std::find(unsupportedFunctions.begin(), unsupportedFunctions.end(), name) !=
        unsupportedFunctions.end())
        throw EngineError(ErrorKind::Unimplemented, {}, expr.begin);
    throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + name + "\""}, expr.begin);
}

// a AND b AND c, a || b || c: one flat list, where the tree nests one level for each operator.
BoundExpr ExpressionBinder::chain(const Expr& expr, const ExpressionRules& rules) {
    std::vector<const Expr*> operands;
    const Expr* left = &expr;
    while (left->kind == Expr::Kind::Binary && left->op == expr.op) {
        operands.push_back(left->args[1].get());
        left = left->args[0].get();
    }
    operands.push_back(left);
    BoundExpr result;
    result.blankPadded = true;
    for (auto operand = operands.rbegin(); operand != operands.rend(); ++operand) {
        BoundExpr bound = bind(**operand, rules);
        result.blankPadded &= bound.blankPadded;
        absorb(result, bound);
        result.args.push_back(std::move(bound));
    }
    if (expr.op == "||") {
        result.form = BoundExpr::Form::Concat;
        result.kind = ValueKind::Text;
    } else {
        result.form = BoundExpr::Form::Logical;
        result.op = expr.op;
        result.blankPadded = false;
    }
    return result;
}

BoundExpr ExpressionBinder::binary(const Expr& expr, const ExpressionRules& rules) {
    const std::string& op = expr.op;
    if (op == "AND" || op == "OR" || op == "||")
        return chain(expr, rules);
    BoundExpr left = bind(*expr.args[0], rules);
    BoundExpr right = bind(*expr.args[1], rules);
    BoundExpr result;
    result.op = op;
    absorb(result, left);
    absorb(result, right);
    if (op == "+" || op == "-" || op == "*" || op == "/") {
        if (left.kind == ValueKind::Date || right.kind == ValueKind::Date)
            return dateArithmetic(expr, std::move(result), std::move(left), std::move(right));
        coerce(left, ValueKind::Number);
        coerce(right, ValueKind::Number);
        result.form = BoundExpr::Form::Arithmetic;
        result.kind = ValueKind::Number;
    } else {
        // LIKE matches text; other comparisons read a text side as the number or date it meets.
        for (ValueKind stronger : {ValueKind::Number, ValueKind::Date}) {
            if (op == "LIKE")
                break;
            if (left.kind == stronger && right.kind == ValueKind::Text)
                coerce(right, stronger);
            else if (right.kind == stronger && left.kind == ValueKind::Text)
                coerce(left, stronger);
        }
        result.form = BoundExpr::Form::Comparison;
    }
    result.args.push_back(std::move(left));
    result.args.push_back(std::move(right));
    if (expr.args.size() == 3)
        result.args.push_back(likeEscape(*expr.args[2], rules, result.args[1]));
    return result;
}

// date + number, number + date, date - number: a date; date - date: the days between them.
BoundExpr ExpressionBinder::dateArithmetic(const Expr& expr, BoundExpr result, BoundExpr left,
                                           BoundExpr right) {
    const bool leftDate = left.kind == ValueKind::Date;
    const bool rightDate = right.kind == ValueKind::Date;
    if (expr.op == "+" && leftDate && rightDate)
        throw EngineError(ErrorKind::DatePlusDate, {}, expr.begin);
    if (expr.op == "*" || expr.op == "/" || (expr.op == "-" && !leftDate))
        throw EngineError(ErrorKind::InconsistentTypes, {"NUMBER", "DATE"}, expr.begin);
    result.form = BoundExpr::Form::DateArithmetic;
    result.kind = leftDate && rightDate ? ValueKind::Number : ValueKind::Date;
    if (!leftDate)
        std::swap(left, right);
    if (!(leftDate && rightDate))
        coerce(right, ValueKind::Number);
    result.args.push_back(std::move(left));
    result.args.push_back(std::move(right));
    return result;
}

// LIKE's ESCAPE: one character, and in a literal pattern followed only by %, _ or itself.
BoundExpr ExpressionBinder::likeEscape(const Expr& escape, const ExpressionRules& rules,
                                       const BoundExpr& pattern) {
    BoundExpr bound = bind(escape, rules);
    coerce(bound, ValueKind::Text);
    // An escape computed row by row is beyond what the engine checks.
    if (bound.form != BoundExpr::Form::Literal)
        throw EngineError(ErrorKind::Unimplemented, {}, escape.begin);
    const auto* character = std::get_if<std::string>(&bindings_[bound.binding]);
    if (!character || characterCount(*character) != 1)
        throw EngineError(ErrorKind::EscapeLength, {}, escape.begin);
    if (pattern.form != BoundExpr::Form::Literal)
        return bound;
    const auto* text = std::get_if<std::string>(&bindings_[pattern.binding]);
    for (std::size_t i = 0; text && i < text->size(); ++i) {
        if (text->compare(i, character->size(), *character) != 0)
            continue;
        const std::size_t next = i + character->size();
        if (next < text->size() && text->compare(next, character->size(), *character) == 0)
            i = next + character->size() - 1;
        else if (next < text->size() && ((*text)[next] == '%' || (*text)[next] == '_'))
            i = next;
        else
            throw EngineError(ErrorKind::EscapeFollowing, {}, escape.begin);
    }
    return bound;
}

BoundExpr ExpressionBinder::numericFunction(const Expr& expr, std::string_view function,
                                            std::size_t fewest, std::size_t most,
                                            const ExpressionRules& rules) {
    if (expr.star || expr.args.size() < fewest || expr.args.size() > most)
        throw EngineError(ErrorKind::InvalidNumberOfArguments, {}, expr.begin);
    BoundExpr result = plain(BoundExpr::Form::Numeric, ValueKind::Number);
    result.numeric = function;
    for (const auto& argument : expr.args)
        result.args.push_back(bind(*argument, rules));
    // TRUNC and ROUND of a date keep their names but have date units as the second argument.
    result.ofDate = result.args.front().kind == ValueKind::Date &&
                    (function == "ora_trunc" || function == "ora_round");
    if (result.ofDate)
        result.kind = ValueKind::Date;
    for (BoundExpr& operand : result.args) {
        if (!result.ofDate)
            coerce(operand, ValueKind::Number);
        absorb(result, operand);
    }
    return result;
}

void ExpressionBinder::coerce(BoundExpr& value, ValueKind target) {
    if (value.kind == target || target == ValueKind::Unknown || value.kind == ValueKind::Unknown)
        return;
    if (value.form == BoundExpr::Form::Literal) {
        Binding& binding = bindings_[value.binding];
        if (target == ValueKind::Number) {
            const std::string* text = std::get_if<std::string>(&binding);
            if (!text)
                return;
            const auto number = Decimal::parse(*text);
            if (!number)
                throw EngineError(ErrorKind::InvalidNumber);
            binding = numberBinding(*number);
            value.kind = ValueKind::Number;
        } else if (target == ValueKind::Date) {
            const std::string* text = std::get_if<std::string>(&binding);
            if (!text)
                throw EngineError(ErrorKind::InconsistentTypes, {"DATE", "NUMBER"});
            const auto date = normalizeDate(*text);
            if (!date)
                throw EngineError(dateError(*text));
            binding = *date;
            value.kind = ValueKind::Date;
        } else if (target == ValueKind::Text) {
            if (const auto* integer = std::get_if<std::int64_t>(&binding))
                binding = std::to_string(*integer);
            else if (const auto* real = std::get_if<double>(&binding))
                binding = formatReal(*real);
            value.kind = ValueKind::Text;
        }
        return;
    }
    if (target == ValueKind::Number && value.kind == ValueKind::Text) {
        value.readAsNumber = true;
        value.kind = ValueKind::Number;
    }
}

BoundExpr ExpressionBinder::subquery(const Expr& expr, BoundExpr::Form form,
                                     const ExpressionRules& rules) {
    BoundExpr result = plain(form, ValueKind::Unknown);
    if (form == BoundExpr::Form::InSubquery) {
        BoundExpr subject = bind(*expr.args[0], rules);
        absorb(result, subject);
        result.args.push_back(std::move(subject));
    }
    OuterScopes enclosing{scope_};
    enclosing.insert(enclosing.end(), outer_.begin(), outer_.end());
    auto query = std::make_shared<BoundQuery>(
        bindQuery(context_, *expr.subquery, bindings_, false, std::move(enclosing)));
    if (form != BoundExpr::Form::Exists && query->items.size() != 1)
        throw EngineError(query->items.size() > 1 ? ErrorKind::TooManyValues
                                                  : ErrorKind::NotEnoughValues,
                          {}, expr.begin);
    if (form == BoundExpr::Form::Subquery) {
        result.kind = query->items[0].expr.kind;
        result.blankPadded = query->items[0].expr.blankPadded;
    } else if (form == BoundExpr::Form::InSubquery) {
        const ValueKind subject = result.args[0].kind;
        const ValueKind selected = query->items[0].expr.kind;
        // As in a comparison: a text side is read as the number or date it meets.
        if (subject == ValueKind::Text)
            coerce(result.args[0], selected);
        else if (selected == ValueKind::Text)
            coerce(query->items[0].expr, subject);
        else if (subject != ValueKind::Unknown && selected != ValueKind::Unknown &&
                 subject != selected)
            throw EngineError(ErrorKind::InconsistentTypes,
                              {std::string{kindName(subject)}, std::string{kindName(selected)}},
                              expr.begin);
    }
    result.query = std::move(query);
    return result;
}

std::vector<BoundExpr> ExpressionBinder::bindRow(const Expr& subquery, std::size_t columns) {
    OuterScopes enclosing{scope_};
    enclosing.insert(enclosing.end(), outer_.begin(), outer_.end());
    auto query = std::make_shared<BoundQuery>(
        bindQuery(context_, *subquery.subquery, bindings_, false, std::move(enclosing)));
    if (query->items.size() != columns)
        throw EngineError(query->items.size() > columns ? ErrorKind::TooManyValues
                                                        : ErrorKind::NotEnoughValues,
                          {}, subquery.begin);
    std::vector<BoundExpr> values;
    for (std::size_t i = 0; i < columns; ++i) {
        BoundExpr value = plain(BoundExpr::Form::Subquery, query->items[i].expr.kind);
        value.blankPadded = query->items[i].expr.blankPadded;
        value.query = query;
        value.item = i;
        values.push_back(std::move(value));
    }
    return values;
}

} // namespace dbupdate::embedded
