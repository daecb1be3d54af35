// CHECK constraints: validated against the rows present, then kept by SQLite triggers.
#include "CheckConstraints.h"

#include "ExpressionText.h"
#include "embedded/error/EngineError.h"
#include "embedded/parse/Tokenizer.h"
#include "embedded/storage/ErrorSlot.h"
#include "embedded/storage/SqlText.h"

#include <cstdio>
#include <optional>

namespace dbupdate::embedded {

namespace {

std::string guardName(const ConstraintInfo& check, const char* suffix) {
    return "check:" + check.owner + "." + check.name + suffix;
}

std::string literalSql(const Binding& binding) {
    if (const auto* integer = std::get_if<std::int64_t>(&binding))
        return std::to_string(*integer);
    if (const auto* text = std::get_if<std::string>(&binding))
        return quoteSqlText(*text);
    if (const auto* real = std::get_if<double>(&binding)) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.17g", *real);
        std::string sql = buffer;
        if (sql.find_first_of(".en") == std::string::npos)
            sql += ".0";
        return sql;
    }
    return "NULL";
}

// A trigger holds no parameters: each ?N becomes its literal. The generated text quotes as
// Oracle does, so Oracle's lexical rules find the parameters and pass over quoted text.
std::string withLiterals(const std::string& sql, const std::vector<Binding>& bindings) {
    std::string out;
    std::size_t copied = 0;
    std::optional<std::size_t> markAt; // where a '?' was just read
    ScriptScanner().advance(sql, [&](const Token& token) {
        if (markAt && token.type == TokenType::Number && token.position == *markAt + 1) {
            out.append(sql, copied, *markAt - copied);
            out += literalSql(bindings.at(std::stoul(token.text) - 1));
            copied = token.end;
        }
        markAt.reset();
        if (token.type == TokenType::Symbol && token.text == "?")
            markAt = token.position;
    });
    out.append(sql, copied);
    return out;
}

// A condition with its literals written in.
std::string conditionSql(const BoundCondition& condition) {
    return withLiterals(expressionText(condition.condition), condition.bindings);
}

// Rows where the condition is unknown (NULL) satisfy it, as in Oracle.
void validateRows(ExecutionContext& context, const TableInfo& table, const BoundCheck& condition,
                  const ConstraintInfo& check) {
    if (context.db
            .query("SELECT 1 FROM " + quoteSqlName(table.physical) + " WHERE NOT (" +
                   conditionSql(condition.present) + ") LIMIT 1")
            .step())
        throw EngineError(ErrorKind::CheckInvalid, {check.owner + "." + check.name});
}

void installGuard(ExecutionContext& context, const TableInfo& table, const BoundCheck& condition,
                  const ConstraintInfo& check) {
    const std::string physical = quoteSqlName(table.physical);
    const std::string row = conditionSql(condition.newRow);
    const std::string raise =
        " BEGIN SELECT " +
        raiseErrorSql(ErrorKind::CheckViolated, {check.owner + "." + check.name}) + "; END";
    context.db.exec("CREATE TRIGGER " + quoteSqlName(guardName(check, ":i")) +
                    " BEFORE INSERT ON " + physical + " WHEN NOT (" + row + ")" + raise);
    context.db.exec("CREATE TRIGGER " + quoteSqlName(guardName(check, ":u")) +
                    " BEFORE UPDATE ON " + physical + " WHEN NOT (" + row + ")" + raise);
}

} // namespace

void addCheckConstraint(ExecutionContext& context, const TableInfo& table,
                        const BoundCheck& condition, const ConstraintInfo& check) {
    if (check.validated)
        validateRows(context, table, condition, check);
    if (check.enabled)
        installGuard(context, table, condition, check);
}

void enableCheckConstraint(ExecutionContext& context, const TableInfo& table,
                           const BoundCheck& condition, const ConstraintInfo& check,
                           bool validate) {
    if (validate)
        validateRows(context, table, condition, check);
    if (!check.enabled)
        installGuard(context, table, condition, check);
}

void validateCheckConstraint(ExecutionContext& context, const TableInfo& table,
                             const BoundCheck& condition, const ConstraintInfo& check) {
    validateRows(context, table, condition, check);
}

void dropCheckGuard(ExecutionContext& context, const ConstraintInfo& check) {
    for (const char* suffix : {":i", ":u"})
        context.db.exec("DROP TRIGGER IF EXISTS " + quoteSqlName(guardName(check, suffix)));
}

} // namespace dbupdate::embedded
