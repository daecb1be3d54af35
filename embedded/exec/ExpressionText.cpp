// Writes the SQLite text of a bound expression.
#include "ExpressionText.h"

#include "QueryText.h"
#include "common/AsciiCase.h"
#include "embedded/storage/ErrorSlot.h"
#include "embedded/storage/SqlText.h"
#include "embedded/types/BlankPadded.h"

namespace dbupdate::embedded {

namespace {

using Form = BoundExpr::Form;

bool isOrderingComparison(const std::string& op) {
    return op == "<" || op == ">" || op == "<=" || op == ">=";
}

// Numbers of different stored forms do not order as SQLite orders them; ora_compare does.
bool isNumberComparison(const BoundExpr& left, const BoundExpr& right) {
    const bool leftNumber = left.kind == ValueKind::Number || left.kind == ValueKind::Unknown;
    const bool rightNumber = right.kind == ValueKind::Number || right.kind == ValueKind::Unknown;
    return leftNumber && rightNumber &&
           (left.kind == ValueKind::Number || right.kind == ValueKind::Number);
}

// Oracle pads the shorter side with blanks only when neither is VARCHAR2 or NVARCHAR2.
bool isBlankPaddedComparison(const BoundExpr& left, const BoundExpr& right) {
    return left.kind == ValueKind::Text && right.kind == ValueKind::Text && left.blankPadded &&
           right.blankPadded;
}

// ?N for the binding at `index`.
std::string parameterName(std::size_t index) {
    std::string name = std::to_string(index + 1);
    name.insert(name.begin(), '?');
    return name;
}

std::string sequenceCall(std::string_view function, const BoundExpr& reference) {
    return std::string(function) + "(" + quoteSqlText(reference.sequence.first) + ", " +
           quoteSqlText(reference.sequence.second) + ", " + std::to_string(reference.reference) +
           ")";
}

std::string listText(const std::vector<BoundExpr>& args, std::size_t from = 0,
                     std::string_view separator = ", ") {
    std::string list;
    for (std::size_t i = from; i < args.size(); ++i)
        appendItem(list, expressionText(args[i]), separator);
    return list;
}

std::string membershipText(const BoundExpr& expr) {
    std::string subject = expressionText(expr.args[0]);
    // SQLite compares IN and BETWEEN with the collation of the subject.
    bool padded = true;
    for (std::size_t i = 1; i < expr.args.size(); ++i)
        padded &= isBlankPaddedComparison(expr.args[0], expr.args[i]);
    if (padded)
        subject = BlankPadded::collated(subject);
    if (expr.form == Form::In)
        return "(" + subject + " IN (" + listText(expr.args, 1) + "))";
    const std::string low = expressionText(expr.args[1]);
    const std::string high = expressionText(expr.args[2]);
    // Numbers too long for an INTEGER or a REAL are stored as text, which SQLite orders after
    // every number: the index serves the others, ora_compare decides those few.
    if (expr.boundsInStoredOrder)
        return "((" + subject + " BETWEEN " + low + " AND " + high + ") OR (" + subject +
               " >= '' AND ora_compare(" + subject + ", " + low + ") >= 0 AND ora_compare(" +
               subject + ", " + high + ") <= 0))";
    if (isNumberComparison(expr.args[0], expr.args[1]) ||
        isNumberComparison(expr.args[0], expr.args[2]))
        return "(ora_compare(" + subject + ", " + low + ") >= 0 AND ora_compare(" + subject + ", " +
               high + ") <= 0)";
    return "(" + subject + " BETWEEN " + low + " AND " + high + ")";
}

std::string aggregateText(const BoundExpr& expr) {
    if (expr.star)
        return "count(*)";
    const BoundExpr& argument = expr.args[0];
    // Numbers add up and compare exactly, whatever form SQLite holds them in.
    std::string function = lowerAscii(expr.op);
    if (expr.op != "COUNT" && argument.kind == ValueKind::Number)
        function = "ora_" + function;
    return function + "(" + (expr.distinct ? "DISTINCT " : "") + expressionText(argument) + ")";
}

std::string comparisonText(const BoundExpr& expr) {
    const BoundExpr& left = expr.args[0];
    const BoundExpr& right = expr.args[1];
    if (isOrderingComparison(expr.op) && isNumberComparison(left, right))
        return "(ora_compare(" + expressionText(left) + ", " + expressionText(right) + ") " +
               expr.op + " 0)";
    if (expr.op == "LIKE" && expr.args.size() == 3)
        return "(" + expressionText(left) + " LIKE " + expressionText(right) + " ESCAPE " +
               expressionText(expr.args[2]) + ")";
    if (expr.op != "LIKE" && isBlankPaddedComparison(left, right))
        return "(" + BlankPadded::collated(expressionText(left)) + " " + expr.op + " " +
               expressionText(right) + ")";
    return "(" + expressionText(left) + " " + expr.op + " " + expressionText(right) + ")";
}

std::string arithmeticText(const BoundExpr& expr) {
    const char* function = expr.op == "+"   ? "ora_add("
                           : expr.op == "-" ? "ora_subtract("
                           : expr.op == "*" ? "ora_multiply("
                                            : "ora_divide(";
    return function + expressionText(expr.args[0]) + ", " + expressionText(expr.args[1]) + ")";
}

// Dates are stored as 'YYYY-MM-DD HH:MM:SS'; a number of days moves one by whole seconds, and
// two differ by their seconds over the seconds of a day, exactly.
std::string dateArithmeticText(const BoundExpr& expr) {
    const std::string date = expressionText(expr.args[0]);
    const std::string other = expressionText(expr.args[1]);
    if (expr.kind == ValueKind::Number)
        return "ora_divide(strftime('%s', " + date + ") - strftime('%s', " + other + "), 86400)";
    const std::string days = expr.op == "-" ? "ora_negate(" + other + ")" : other;
    return "datetime(" + date + ", " + days + " || ' days')";
}

std::string extremeText(const BoundExpr& expr) {
    if (expr.args.size() == 1)
        return expressionText(expr.args[0]);
    const bool greatest = expr.op == "GREATEST";
    // Numbers of different stored forms compare through the engine's own function.
    const char* function = expr.kind == ValueKind::Number
                               ? (greatest ? "ora_greatest(" : "ora_least(")
                               : (greatest ? "max(" : "min(");
    return function + listText(expr.args) + ")";
}

std::string extractText(const BoundExpr& expr) {
    const char* format = expr.op == "YEAR" ? "'%Y'" : expr.op == "MONTH" ? "'%m'" : "'%d'";
    return "CAST(strftime(" + std::string(format) + ", " + expressionText(expr.args[0]) +
           ") AS INTEGER)";
}

// The last day of the date's month, at the date's time of day.
// A CAST converts as a column of its type stores the value, naming no column in its errors.
std::string castText(const BoundExpr& expr) {
    if (!expr.converts)
        return expressionText(expr.args[0]);
    return "ora_put(" + expressionText(expr.args[0]) + ", " + expr.castType->conversionArguments() +
           ", 0, NULL)";
}

std::string lastDayText(const BoundExpr& expr) {
    const std::string date = expressionText(expr.args[0]);
    return "(date(" + date + ", 'start of month', '+1 month', '-1 day') || ' ' || time(" + date +
           "))";
}

std::string scalarText(const BoundExpr& expr) {
    std::string list = listText(expr.args);
    if (expr.signature->name == "TO_CHAR") {
        // The kind of the first argument, which SQLite does not know, goes as the second.
        const ValueKind kind = expr.args[0].kind;
        const char* kindArgument =
            kind == ValueKind::Date ? "'D'" : (kind == ValueKind::Number ? "'N'" : "'T'");
        list = expressionText(expr.args[0]) + ", " + kindArgument;
        for (std::size_t i = 1; i < expr.args.size(); ++i)
            list += ", " + expressionText(expr.args[i]);
    }
    return std::string(expr.signature->sqlName) + "(" + list + ")";
}

std::string decodeText(const BoundExpr& expr) {
    const std::size_t pairs = (expr.args.size() - 1) / 2;
    const std::string subject = expressionText(expr.args[0]);
    std::string sql = "(CASE";
    for (std::size_t i = 0; i < pairs; ++i)
        sql += " WHEN " + subject + " IS " + expressionText(expr.args[1 + 2 * i]) + " THEN " +
               expressionText(expr.args[2 + 2 * i]);
    if (expr.hasElse)
        sql += " ELSE " + expressionText(expr.args.back());
    return sql + " END)";
}

std::string caseText(const BoundExpr& expr) {
    const std::size_t first = expr.simple ? 1 : 0;
    const std::size_t pairs = (expr.args.size() - first - (expr.hasElse ? 1 : 0)) / 2;
    std::string sql = "(CASE";
    if (expr.simple)
        sql += " " + expressionText(expr.args[0]);
    for (std::size_t i = 0; i < pairs; ++i)
        sql += " WHEN " + expressionText(expr.args[first + 2 * i]) + " THEN " +
               expressionText(expr.args[first + 2 * i + 1]);
    if (expr.hasElse)
        sql += " ELSE " + expressionText(expr.args.back());
    return sql + " END)";
}

std::string formText(const BoundExpr& expr) {
    switch (expr.form) {
    case Form::Null:
        return "NULL";
    case Form::Literal:
        return parameterName(expr.binding);
    case Form::Column:
        return expr.qualifier.empty() ? expr.column->sql : expr.qualifier + "." + expr.column->sql;
    case Form::User:
        return "ora_user()";
    case Form::Rownum:
        return "row_number() OVER ()";
    case Form::Sysdate:
        return "ora_sysdate()";
    case Form::SessionTimeZone:
        return "ora_timezone()";
    case Form::DbTimeZone:
        return "'+00:00'";
    case Form::Nextval:
        return sequenceCall("ora_nextval", expr);
    case Form::Currval:
        return sequenceCall("ora_currval", expr);
    case Form::Not:
        return "(NOT " + expressionText(expr.args[0]) + ")";
    case Form::IsNull:
        return "(" + expressionText(expr.args[0]) + (expr.negated ? " IS NOT NULL)" : " IS NULL)");
    case Form::Sign:
        // One negation for the whole run, so that SQLite's parser sees one level.
        return expr.negated ? "ora_negate(" + expressionText(expr.args[0]) + ")"
                            : expressionText(expr.args[0]);
    case Form::Arithmetic:
        return arithmeticText(expr);
    case Form::Comparison:
        return comparisonText(expr);
    case Form::Logical:
        // One flat list: SQLite's parser takes only so many nested levels.
        return "(" + listText(expr.args, 0, " " + expr.op + " ") + ")";
    case Form::Concat:
        return "ora_concat(" + listText(expr.args) + ")";
    case Form::Between:
    case Form::In:
        return membershipText(expr);
    case Form::Aggregate:
        return aggregateText(expr);
    case Form::Numeric:
        return std::string(expr.numeric) + (expr.ofDate ? "_date(" : "(") + listText(expr.args) +
               ")";
    case Form::Nvl:
    case Form::Coalesce:
        return "coalesce(" + listText(expr.args) + ")";
    case Form::Nvl2:
        return "(CASE WHEN " + expressionText(expr.args[0]) + " IS NOT NULL THEN " +
               expressionText(expr.args[1]) + " ELSE " + expressionText(expr.args[2]) + " END)";
    case Form::Decode:
        return decodeText(expr);
    case Form::Scalar:
        return scalarText(expr);
    case Form::Case:
        return caseText(expr);
    case Form::Subquery:
        // A scalar subquery yields its one row's value, NULL for none, and fails for more.
        return "(SELECT CASE WHEN count(*) > 1 THEN " + raiseErrorSql(ErrorKind::SubqueryRows) +
               " ELSE min(c" + std::to_string(expr.item + 1) + ") END FROM (SELECT * FROM (" +
               queryText(*expr.query, true) + ") LIMIT 2))";
    case Form::DateArithmetic:
        return dateArithmeticText(expr);
    case Form::Extreme:
        return extremeText(expr);
    case Form::Extract:
        return extractText(expr);
    case Form::LastDay:
        return lastDayText(expr);
    case Form::Cast:
        return castText(expr);
    case Form::Exists:
        return "(EXISTS (" + queryText(*expr.query, true) + "))";
    case Form::InSubquery:
        return "(" + expressionText(expr.args[0]) + " IN (" + queryText(*expr.query, true) + "))";
    }
    return "NULL";
}

} // namespace

std::string expressionText(const BoundExpr& expr) {
    std::string text = formText(expr);
    if (expr.readAsNumber)
        return "ora_number(" + text + ")";
    return text;
}

} // namespace dbupdate::embedded
