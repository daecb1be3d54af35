// A BEFORE EACH ROW trigger's body against its table: compiled from the catalogue alone.
#include "TriggerBody.h"

#include "embedded/error/EngineError.h"
#include "embedded/parse/Parsers.h"

#include <stdexcept>

namespace dbupdate::embedded {

namespace {

class CompileFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string badBind(const std::string& correlation, const std::string& column) {
    return "PLS-00049: bad bind variable '" + correlation.substr(1) + "." + column + "'";
}

// What PL/SQL accepts in an assignment here: :NEW and :OLD columns of the table, sequences
// that exist, no subquery.
void checkNames(BindContext& context, const TableInfo& table, const Expr& expr) {
    if (expr.kind == Expr::Kind::Column) {
        const bool correlated =
            expr.names.size() == 2 && expr.names[0].quoted &&
            (expr.names[0].name == newRowName || expr.names[0].name == oldRowName);
        if (!correlated) {
            std::string name;
            for (const auto& part : expr.names)
                name += (name.empty() ? "" : ".") + part.name;
            throw CompileFailure("PLS-00201: identifier '" + name + "' must be declared");
        }
        if (!table.column(expr.names[1].name))
            throw CompileFailure(badBind(expr.names[0].name, expr.names[1].name));
    }
    if (expr.kind == Expr::Kind::Subquery || expr.kind == Expr::Kind::Exists || expr.subquery)
        throw CompileFailure("PLS-00405: subquery not allowed in this context");
    if (expr.kind == Expr::Kind::Sequence) {
        const std::string owner = expr.names.size() == 2 ? expr.names[0].name : table.owner;
        if (!context.catalog.findSequence(owner, expr.names.back().name))
            throw CompileFailure("PL/SQL: " + oracleMessage(ErrorKind::SequenceNotFound));
    }
    for (const auto& arg : expr.args)
        checkNames(context, table, *arg);
}

void compile(BindContext& context, const TableInfo& table, const TriggerDefinition& definition) {
    for (const auto& column : definition.timing.updateColumns)
        if (!table.column(column.name))
            throw CompileFailure("PL/SQL: " + oracleMessage(ErrorKind::InvalidIdentifier,
                                                            {"\"" + column.name + "\""}));
    // Binding numbers the NEXTVAL references in the session and notes the sequences for the
    // executor; a copy keeps the statement's own clean.
    SessionState scratchState = context.state;
    BindContext scratch{context.catalog, scratchState};
    std::vector<Binding> bindings;
    const Source newSource = triggerRowSource(table, newRowName);
    const Source oldSource = triggerRowSource(table, oldRowName);
    ExpressionBinder binder(scratch, {&newSource, &oldSource}, bindings);
    for (const auto& assignment : definition.assignments) {
        if (!table.column(assignment.column.name))
            throw CompileFailure(badBind(newRowName, assignment.column.name));
        checkNames(context, table, *assignment.value);
        binder.bind(*assignment.value, triggerAssignmentRules());
    }
}

void collectNames(const Expr& expr, const std::string& column, bool& found) {
    if (expr.kind == Expr::Kind::Column && expr.names.back().name == column)
        found = true;
    for (const auto& arg : expr.args)
        collectNames(*arg, column, found);
}

} // namespace

Source triggerRowSource(const TableInfo& table, const char* correlation) {
    Source source;
    source.name = correlation;
    source.alias = correlation;
    for (const auto& column : table.columns)
        source.columns.push_back(
            SourceColumn{column.name, "NULL", column.type, column.type.isNumeric()});
    return source;
}

ExpressionRules triggerAssignmentRules() {
    ExpressionRules rules;
    rules.sequencesAllowed = true;
    return rules;
}

std::vector<std::string> triggerCompileErrors(BindContext& context, const TableInfo& table,
                                              const TriggerDefinition& definition) {
    try {
        compile(context, table, definition);
    } catch (const CompileFailure& failure) {
        return {failure.what()};
    } catch (const OracleError& error) {
        return {std::string("PL/SQL: ") + error.what()};
    }
    return {};
}

bool triggerNamesColumn(const TriggerInfo& trigger, const std::string& column) {
    const TriggerDefinition definition = parseTriggerDefinition(trigger.description, trigger.body);
    bool found = false;
    for (const auto& name : definition.timing.updateColumns)
        found = found || name.name == column;
    for (const auto& assignment : definition.assignments) {
        found = found || assignment.column.name == column;
        collectNames(*assignment.value, column, found);
    }
    return found;
}

} // namespace dbupdate::embedded
