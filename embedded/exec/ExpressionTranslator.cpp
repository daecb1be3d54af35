// Turns an Oracle expression into SQLite SQL against one source, with Oracle's conversions.
#include "ExpressionTranslator.h"

#include "../BlankPadded.h"
#include "../EngineError.h"
#include "../SqlText.h"
#include "../StoredNumber.h"
#include "../ValueText.h"
#include "SelectPlan.h"

#include <algorithm>
#include <array>

namespace dbupdate::embedded {

namespace {

// Oracle functions the engine does not provide; other unknown names are invalid identifiers.
constexpr std::array unsupportedFunctions{"MONTHS_BETWEEN", "LAST_DAY", "GREATEST", "LEAST",
                                          "CAST"};

struct NumericFunction {
    const char* name;
    const char* sql;
    std::size_t fewest;
    std::size_t most;
};

// Oracle's numeric functions and the exact ones that compute them.
constexpr NumericFunction numericFunctions[] = {
    {"ABS", "ora_abs", 1, 1},     {"SIGN", "ora_sign", 1, 1},   {"CEIL", "ora_ceil", 1, 1},
    {"FLOOR", "ora_floor", 1, 1}, {"ROUND", "ora_round", 1, 2}, {"TRUNC", "ora_trunc", 1, 2},
    {"MOD", "ora_mod", 2, 2},     {"POWER", "ora_power", 2, 2},
};

bool isOrderingComparison(const std::string& op) {
    return op == "<" || op == ">" || op == "<=" || op == ">=";
}

Binding numberBinding(const Decimal& number) {
    return std::visit([](const auto& form) { return Binding{form}; }, storedForm(number));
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

// ?N for the binding at `index`.
std::string parameterName(std::size_t index) {
    std::string name = std::to_string(index + 1);
    name.insert(name.begin(), '?');
    return name;
}

Translated plain(std::string sql, ValueKind kind) {
    Translated result;
    result.sql = std::move(sql);
    result.kind = kind;
    return result;
}

bool isAggregateName(const std::string& name) {
    return name == "COUNT" || name == "MAX" || name == "MIN" || name == "SUM" || name == "AVG";
}

} // namespace

ValueKind valueKindOf(const ColumnType& type) {
    switch (type.kind) {
    case ColumnType::Kind::Number:
    case ColumnType::Kind::Float:
    case ColumnType::Kind::BinaryFloat:
    case ColumnType::Kind::BinaryDouble:
        return ValueKind::Number;
    case ColumnType::Kind::Date:
        return ValueKind::Date;
    case ColumnType::Kind::LongRaw:
        return ValueKind::Raw;
    default:
        return ValueKind::Text;
    }
}

ExpressionTranslator::ExpressionTranslator(ExecutionContext& context, const Source* source,
                                           std::vector<Binding>& bindings)
    : context_(context), bindings_(bindings) {
    if (source)
        scope_.push_back(source);
}

ExpressionTranslator::ExpressionTranslator(ExecutionContext& context,
                                           std::vector<const Source*> scope,
                                           std::vector<Binding>& bindings)
    : context_(context), scope_(std::move(scope)), bindings_(bindings) {}

std::size_t ExpressionTranslator::bind(Binding value) {
    bindings_.push_back(std::move(value));
    return bindings_.size() - 1;
}

Translated ExpressionTranslator::translate(const Expr& expr, const TranslationRules& rules) {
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
        if (expr.text == "USER") {
            Translated user = plain("ora_user()", ValueKind::Text);
            user.blankPadded = true;
            return user;
        }
        if (expr.text == "ROWNUM") {
            // Conditions on ROWNUM become a row limit before translation; any other use is
            // beyond what the engine follows.
            if (!rules.rownumAllowed)
                throw EngineError(ErrorKind::Unimplemented, {}, expr.begin);
            Translated rownum = plain("row_number() OVER ()", ValueKind::Number);
            rownum.columnOutsideAggregate = true;
            return rownum;
        }
        return plain("ora_sysdate()", ValueKind::Date);
    case Kind::Sequence:
        return sequence(expr, rules);
    case Kind::Function:
        return function(expr, rules);
    case Kind::Unary: {
        if (expr.text == "NOT") {
            Translated operand = translate(*expr.args[0], rules);
            operand.sql = "(NOT " + operand.sql + ")";
            operand.column = nullptr;
            operand.literalBinding.reset();
            return operand;
        }
        return signedOperand(expr, rules);
    }
    case Kind::Binary:
        return binary(expr, rules);
    case Kind::IsNull: {
        Translated operand = translate(*expr.args[0], rules);
        operand.sql = "(" + operand.sql + (expr.negated ? " IS NOT NULL)" : " IS NULL)");
        operand.kind = ValueKind::Unknown;
        operand.column = nullptr;
        operand.literalBinding.reset();
        return operand;
    }
    case Kind::Subquery:
        return subquery(expr);
    case Kind::Case:
        return caseExpression(expr, rules);
    }
    throw EngineError(ErrorKind::MissingExpression, {}, expr.begin);
}

// A run of signs (- - + x) is one negation or none, so that SQLite's parser, which takes only
// so many nested levels, sees one.
Translated ExpressionTranslator::signedOperand(const Expr& expr, const TranslationRules& rules) {
    const Expr* inner = &expr;
    bool negated = false;
    bool anyMinus = false;
    while (inner->kind == Expr::Kind::Unary && inner->text != "NOT") {
        if (inner->text == "-") {
            negated = !negated;
            anyMinus = true;
        }
        inner = inner->args[0].get();
    }
    Translated operand = translate(*inner, rules);
    if (operand.kind == ValueKind::Date) {
        if (anyMinus)
            throw EngineError(ErrorKind::InconsistentTypes, {"NUMBER", "DATE"}, expr.begin);
    } else {
        coerce(operand, ValueKind::Number);
        operand.kind = ValueKind::Number;
    }
    if (negated)
        operand.sql = "ora_negate(" + operand.sql + ")";
    operand.column = nullptr;
    operand.literalBinding.reset();
    return operand;
}

Translated ExpressionTranslator::literal(const Expr& expr) {
    Translated result;
    switch (expr.kind) {
    case Expr::Kind::Number: {
        const auto number = Decimal::parse(expr.text);
        if (!number)
            throw EngineError(ErrorKind::InvalidNumber, {}, expr.begin);
        result.literalBinding = bind(numberBinding(*number));
        result.kind = ValueKind::Number;
        break;
    }
    case Expr::Kind::String:
        result.literalBinding = bind(expr.text);
        result.kind = ValueKind::Text;
        result.blankPadded = true;
        break;
    case Expr::Kind::Date:
        result.literalBinding = bind(expr.text + " 00:00:00");
        result.kind = ValueKind::Date;
        break;
    default:
        result.sql = "NULL";
        return result;
    }
    result.sql = parameterName(*result.literalBinding);
    return result;
}

Translated ExpressionTranslator::column(const Expr& expr, const TranslationRules& rules) {
    if (scope_.empty())
        throw EngineError(ErrorKind::ColumnNotAllowed, {}, expr.begin);
    if (expr.outerJoin && !rules.outerJoinMarksAllowed)
        throw EngineError(ErrorKind::OuterJoinNotAllowed, {}, expr.begin);
    const SourceColumn* found = resolveColumn(scope_, expr.names).column;
    if (!found && expr.names.size() == 1 && !expr.names[0].quoted) {
        if (expr.names[0].name == "SESSIONTIMEZONE")
            return plain("ora_timezone()", ValueKind::Text);
        if (expr.names[0].name == "DBTIMEZONE")
            return plain("'+00:00'", ValueKind::Text);
    }
    if (!found)
        throw EngineError(ErrorKind::InvalidIdentifier, {quotedName(expr.names)}, expr.begin);
    if (found->type && found->type->isLong() && !rules.longAllowed)
        throw EngineError(ErrorKind::IllegalLongUse, {}, expr.begin);
    Translated result;
    result.sql = found->sql;
    result.kind = found->type ? valueKindOf(*found->type)
                              : (found->numeric ? ValueKind::Number : ValueKind::Text);
    result.blankPadded = found->type && found->type->isBlankPadded();
    result.column = found;
    result.columnOutsideAggregate = true;
    return result;
}

std::string nextvalSql(SessionState& state, const std::string& owner, const std::string& name) {
    return "ora_nextval(" + quoteSqlText(owner) + ", " + quoteSqlText(name) + ", " +
           std::to_string(state.nextvalOccurrences++) + ")";
}

Translated ExpressionTranslator::sequence(const Expr& expr, const TranslationRules& rules) {
    const std::string owner = expr.names.size() == 2 ? expr.names[0].name : context_.state.user;
    const std::string name = expr.names.back().name;
    const SessionState::SequenceKey key{owner, name};
    if (!context_.state.activeSequences.count(key)) {
        auto found = context_.catalog.findSequence(owner, name);
        if (!found)
            throw EngineError(ErrorKind::SequenceNotFound, {}, expr.begin);
        context_.state.activeSequences.emplace(key, *found);
    }
    if (!rules.sequencesAllowed)
        throw EngineError(ErrorKind::SequenceNotAllowed, {}, expr.begin);
    if (expr.text == "NEXTVAL") {
        context_.state.statementNextvals.insert(key);
        return plain(nextvalSql(context_.state, owner, name), ValueKind::Number);
    }
    return plain("ora_currval(" + quoteSqlText(owner) + ", " + quoteSqlText(name) + ", " +
                     std::to_string(context_.state.nextvalOccurrences++) + ")",
                 ValueKind::Number);
}

Translated ExpressionTranslator::function(const Expr& expr, const TranslationRules& rules) {
    const std::string& name = expr.text;
    if (name == "BETWEEN" || name == "IN") {
        Translated subject = translate(*expr.args[0], rules);
        std::vector<Translated> operands;
        for (std::size_t i = 1; i < expr.args.size(); ++i) {
            operands.push_back(translate(*expr.args[i], rules));
            coerce(operands.back(), subject.kind);
        }
        Translated result;
        result.aggregate = subject.aggregate;
        result.columnOutsideAggregate = subject.columnOutsideAggregate;
        // SQLite compares IN and BETWEEN with the collation of the subject.
        if (std::all_of(operands.begin(), operands.end(), [&](const Translated& operand) {
                return isBlankPaddedComparison(subject, operand);
            }))
            subject.sql = BlankPadded::collated(subject.sql);
        if (name == "BETWEEN" && (isNumberComparison(subject, operands[0]) ||
                                  isNumberComparison(subject, operands[1]))) {
            result.sql = "(ora_compare(" + subject.sql + ", " + operands[0].sql +
                         ") >= 0 AND ora_compare(" + subject.sql + ", " + operands[1].sql +
                         ") <= 0)";
        } else if (name == "BETWEEN") {
            result.sql =
                "(" + subject.sql + " BETWEEN " + operands[0].sql + " AND " + operands[1].sql + ")";
        } else {
            std::string list;
            for (const auto& operand : operands)
                appendItem(list, operand.sql);
            result.sql = "(" + subject.sql + " IN (" + list + "))";
        }
        for (const auto& operand : operands) {
            result.aggregate |= operand.aggregate;
            result.columnOutsideAggregate |= operand.columnOutsideAggregate;
        }
        return result;
    }
    if (isAggregateName(name)) {
        if (!rules.aggregatesAllowed)
            throw EngineError(ErrorKind::GroupFunctionNotAllowed, {}, expr.begin);
        Translated result;
        result.aggregate = true;
        result.kind = ValueKind::Number;
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](char c) { return static_cast<char>(c - 'A' + 'a'); });
        if (expr.star) {
            if (name != "COUNT")
                throw EngineError(ErrorKind::MissingExpression, {}, expr.begin);
            result.sql = "count(*)";
            return result;
        }
        if (expr.args.size() != 1)
            throw EngineError(ErrorKind::InvalidNumberOfArguments, {}, expr.begin);
        TranslationRules inner = rules;
        inner.aggregatesAllowed = false;
        Translated argument = translate(*expr.args[0], inner);
        if (name == "SUM" || name == "AVG")
            coerce(argument, ValueKind::Number);
        if (name == "MAX" || name == "MIN") {
            result.kind = argument.kind;
            result.blankPadded = argument.blankPadded;
        }
        // Numbers add up and compare exactly, whatever form SQLite holds them in.
        if (name != "COUNT" && argument.kind == ValueKind::Number)
            lower = "ora_" + lower;
        result.sql = lower + "(" + (expr.distinct ? "DISTINCT " : "") + argument.sql + ")";
        return result;
    }
    for (const auto& numeric : numericFunctions)
        if (name == numeric.name)
            return numericFunction(expr, numeric.sql, numeric.fewest, numeric.most, rules);
    if (name == "NVL") {
        if (expr.args.size() != 2 || expr.star)
            throw EngineError(ErrorKind::InvalidNumberOfArguments, {}, expr.begin);
        Translated result;
        std::string arguments;
        for (const auto& argument : expr.args) {
            Translated operand = translate(*argument, rules);
            if (result.kind == ValueKind::Unknown)
                result.kind = operand.kind;
            else
                coerce(operand, result.kind);
            result.aggregate |= operand.aggregate;
            result.columnOutsideAggregate |= operand.columnOutsideAggregate;
            appendItem(arguments, operand.sql);
        }
        result.sql = "coalesce(" + arguments + ")";
        return result;
    }
    if (auto scalar = scalarFunction(expr, rules))
        return std::move(*scalar);
    if (std::find(unsupportedFunctions.begin(), unsupportedFunctions.end(), name) !=
        unsupportedFunctions.end())
        throw EngineError(ErrorKind::Unimplemented, {}, expr.begin);
    throw EngineError(ErrorKind::InvalidIdentifier, {"\"" + name + "\""}, expr.begin);
}

// a AND b AND c, a || b || c: one flat list for SQLite, whose parser takes only so many nested
// levels, where the tree nests one level for each operator.
Translated ExpressionTranslator::chain(const Expr& expr, const TranslationRules& rules) {
    std::vector<const Expr*> operands;
    const Expr* left = &expr;
    while (left->kind == Expr::Kind::Binary && left->text == expr.text) {
        operands.push_back(left->args[1].get());
        left = left->args[0].get();
    }
    operands.push_back(left);
    Translated result;
    result.blankPadded = true;
    std::string list;
    for (auto operand = operands.rbegin(); operand != operands.rend(); ++operand) {
        Translated translated = translate(**operand, rules);
        result.blankPadded &= translated.blankPadded;
        result.aggregate |= translated.aggregate;
        result.columnOutsideAggregate |= translated.columnOutsideAggregate;
        if (!list.empty())
            list += expr.text == "||" ? ", " : " " + expr.text + " ";
        list += translated.sql;
    }
    if (expr.text == "||") {
        result.sql = "ora_concat(" + list + ")";
        result.kind = ValueKind::Text;
    } else {
        result.sql = "(" + list + ")";
        result.blankPadded = false;
    }
    return result;
}

Translated ExpressionTranslator::binary(const Expr& expr, const TranslationRules& rules) {
    const std::string& op = expr.text;
    if (op == "AND" || op == "OR" || op == "||")
        return chain(expr, rules);
    Translated left = translate(*expr.args[0], rules);
    Translated right = translate(*expr.args[1], rules);
    Translated result;
    result.aggregate = left.aggregate || right.aggregate;
    result.columnOutsideAggregate = left.columnOutsideAggregate || right.columnOutsideAggregate;
    if (op == "+" || op == "-" || op == "*" || op == "/") {
        if (left.kind == ValueKind::Date || right.kind == ValueKind::Date)
            throw EngineError(ErrorKind::Unimplemented, {}, expr.begin);
        coerce(left, ValueKind::Number);
        coerce(right, ValueKind::Number);
        result.kind = ValueKind::Number;
        const char* function = op == "+"   ? "ora_add("
                               : op == "-" ? "ora_subtract("
                               : op == "*" ? "ora_multiply("
                                           : "ora_divide(";
        result.sql = function + left.sql + ", " + right.sql + ")";
        return result;
    }
    // LIKE matches text; other comparisons read a text side as the number or date it meets.
    for (ValueKind stronger : {ValueKind::Number, ValueKind::Date}) {
        if (op == "LIKE")
            break;
        if (left.kind == stronger && right.kind == ValueKind::Text)
            coerce(right, stronger);
        else if (right.kind == stronger && left.kind == ValueKind::Text)
            coerce(left, stronger);
    }
    if (isOrderingComparison(op) && isNumberComparison(left, right))
        result.sql = "(ora_compare(" + left.sql + ", " + right.sql + ") " + op + " 0)";
    else if (op != "LIKE" && isBlankPaddedComparison(left, right))
        result.sql = "(" + BlankPadded::collated(left.sql) + " " + op + " " + right.sql + ")";
    else
        result.sql = "(" + left.sql + " " + op + " " + right.sql + ")";
    return result;
}

// Numbers of different stored forms do not order as SQLite orders them; ora_compare does.
bool ExpressionTranslator::isNumberComparison(const Translated& left, const Translated& right) {
    const bool leftNumber = left.kind == ValueKind::Number || left.kind == ValueKind::Unknown;
    const bool rightNumber = right.kind == ValueKind::Number || right.kind == ValueKind::Unknown;
    return leftNumber && rightNumber &&
           (left.kind == ValueKind::Number || right.kind == ValueKind::Number);
}

// Oracle pads the shorter side with blanks only when neither is VARCHAR2 or NVARCHAR2.
bool ExpressionTranslator::isBlankPaddedComparison(const Translated& left,
                                                   const Translated& right) {
    return left.kind == ValueKind::Text && right.kind == ValueKind::Text && left.blankPadded &&
           right.blankPadded;
}

Translated ExpressionTranslator::numericFunction(const Expr& expr, const char* sqlName,
                                                 std::size_t fewest, std::size_t most,
                                                 const TranslationRules& rules) {
    if (expr.star || expr.args.size() < fewest || expr.args.size() > most)
        throw EngineError(ErrorKind::InvalidNumberOfArguments, {}, expr.begin);
    Translated result;
    result.kind = ValueKind::Number;
    std::string arguments;
    std::vector<Translated> operands;
    for (const auto& argument : expr.args)
        operands.push_back(translate(*argument, rules));
    // TRUNC and ROUND of a date keep their names but have date units as the second argument.
    const std::string_view function = sqlName;
    const bool ofDate = operands.front().kind == ValueKind::Date &&
                        (function == "ora_trunc" || function == "ora_round");
    if (ofDate)
        result.kind = ValueKind::Date;
    for (Translated& operand : operands) {
        if (!ofDate)
            coerce(operand, ValueKind::Number);
        result.aggregate |= operand.aggregate;
        result.columnOutsideAggregate |= operand.columnOutsideAggregate;
        appendItem(arguments, operand.sql);
    }
    result.sql = std::string(sqlName) + (ofDate ? "_date(" : "(") + arguments + ")";
    return result;
}

void ExpressionTranslator::coerce(Translated& value, ValueKind target) {
    if (value.kind == target || target == ValueKind::Unknown || value.kind == ValueKind::Unknown)
        return;
    if (value.literalBinding) {
        Binding& binding = bindings_[*value.literalBinding];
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
        value.sql = "ora_number(" + value.sql + ")";
        value.kind = ValueKind::Number;
    }
}

Translated ExpressionTranslator::subquery(const Expr& expr) {
    SelectPlan plan = planSelect(context_, *expr.subquery, bindings_, false, true);
    if (plan.columns.size() != 1)
        throw EngineError(ErrorKind::TooManyValues, {}, expr.begin);
    // A scalar subquery yields its one row's value, NULL for none, and fails for more.
    const std::string tooMany = quoteSqlText(oracleMessage(ErrorKind::SubqueryRows));
    Translated result;
    result.sql = "(SELECT CASE WHEN count(*) > 1 THEN ora_fail(" + tooMany +
                 ") ELSE min(c1) END FROM (" + plan.sql + " LIMIT 2))";
    result.kind = plan.columns[0].kind;
    return result;
}

} // namespace dbupdate::embedded
