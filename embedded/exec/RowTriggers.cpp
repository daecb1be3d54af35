// The BEFORE EACH ROW triggers of an INSERT or UPDATE: compiled against the table, then their
// :NEW assignments written into the statement's values.
#include "RowTriggers.h"

#include "ExpressionTranslator.h"
#include "TableColumns.h"
#include "embedded/bind/Source.h"
#include "embedded/error/EngineError.h"
#include "embedded/functions/SqlFunctions.h"
#include "embedded/parse/Parsers.h"
#include "embedded/storage/ErrorSlot.h"
#include "embedded/storage/SqlText.h"

#include <algorithm>

namespace dbupdate::embedded {

namespace {

constexpr const char* newRow = ":NEW";
constexpr const char* oldRow = ":OLD";

// Each assignment may name a value twice; a body that doubles it on every line would make
// text beyond any statement's size.
constexpr std::size_t maxValueBytes = 1024 * 1024;

class CompileFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string badBind(const std::string& correlation, const std::string& column) {
    return "PLS-00049: bad bind variable '" + correlation.substr(1) + "." + column + "'";
}

// What PL/SQL accepts in an assignment here: :NEW and :OLD columns of the table, sequences
// that exist, no subquery.
void checkNames(ExecutionContext& context, const TableInfo& table, const Expr& expr) {
    if (expr.kind == Expr::Kind::Column) {
        const bool correlated = expr.names.size() == 2 && expr.names[0].quoted &&
                                (expr.names[0].name == newRow || expr.names[0].name == oldRow);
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

Source rowSource(const TableInfo& table, const char* correlation) {
    Source source;
    source.name = correlation;
    source.alias = correlation;
    for (const auto& column : table.columns)
        source.columns.push_back(
            SourceColumn{column.name, "NULL", column.type, column.type.isNumeric()});
    return source;
}

ExpressionRules assignmentRules() {
    ExpressionRules rules;
    rules.sequencesAllowed = true;
    return rules;
}

// The first compile error of `definition` on `table`, or none.
std::optional<std::string> compileError(ExecutionContext& context, const TableInfo& table,
                                        const TriggerDefinition& definition) {
    try {
        for (const auto& column : definition.timing.updateColumns)
            if (!table.column(column.name))
                throw CompileFailure("PL/SQL: " + oracleMessage(ErrorKind::InvalidIdentifier,
                                                                {"\"" + column.name + "\""}));
        // Binding numbers the NEXTVAL references in the session; a copy keeps the statement's
        // own numbering clean.
        SessionState scratchState = context.state;
        ExecutionContext scratch{context.db, context.catalog, scratchState};
        std::vector<Binding> bindings;
        const Source newSource = rowSource(table, newRow);
        const Source oldSource = rowSource(table, oldRow);
        ExpressionTranslator translator(scratch, std::vector<const Source*>{&newSource, &oldSource},
                                        bindings);
        for (const auto& assignment : definition.assignments) {
            if (!table.column(assignment.column.name))
                throw CompileFailure(badBind(newRow, assignment.column.name));
            checkNames(context, table, *assignment.value);
            translator.translate(*assignment.value, assignmentRules());
        }
    } catch (const CompileFailure& failure) {
        return failure.what();
    } catch (const OracleError& error) {
        return std::string("PL/SQL: ") + error.what();
    }
    return std::nullopt;
}

bool firesOnUpdateOf(const TableInfo& table, const TriggerTiming& timing,
                     const std::vector<bool>& updated) {
    if (timing.updateColumns.empty())
        return true;
    return std::any_of(
        timing.updateColumns.begin(), timing.updateColumns.end(), [&](const Identifier& name) {
            const ColumnInfo* column = table.column(name.name);
            if (!column)
                return false;
            const auto index = static_cast<std::size_t>(column - table.columns.data());
            return index < updated.size() && updated[index];
        });
}

void collectNames(const Expr& expr, const std::string& column, bool& found) {
    if (expr.kind == Expr::Kind::Column && expr.names.back().name == column)
        found = true;
    for (const auto& arg : expr.args)
        collectNames(*arg, column, found);
}

} // namespace

std::vector<std::string> triggerCompileErrors(ExecutionContext& context, const TableInfo& table,
                                              const TriggerDefinition& definition) {
    if (auto error = compileError(context, table, definition))
        return {*error};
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

RowTriggers::RowTriggers(ExecutionContext& context, const TableInfo& table, Event event,
                         const std::vector<bool>& updated)
    : context_(context), table_(table), event_(event) {
    for (const auto& trigger : table.triggers) {
        TriggerDefinition definition = parseTriggerDefinition(trigger.description, trigger.body);
        const TriggerTiming& timing = definition.timing;
        if (event == Event::Insert ? !timing.onInsert : !timing.onUpdate)
            continue;
        const bool compiles = !compileError(context, table, definition);
        if (compiles != trigger.valid)
            context.catalog.setTriggerValid(trigger.owner, trigger.name, compiles);
        if (!compiles) {
            failureSql_ =
                raiseErrorSql(ErrorKind::TriggerInvalid, {trigger.owner + "." + trigger.name});
            continue;
        }
        if (event == Event::Update && !firesOnUpdateOf(table, timing, updated))
            continue;
        firing_.push_back(std::move(definition));
        firingInfo_.push_back(&trigger);
    }
}

void RowTriggers::apply(std::vector<NewValue>& values, std::vector<bool>& assigned,
                        std::vector<Binding>& bindings) {
    if (firing_.empty())
        return;
    Source newSource = rowSource(table_, newRow);
    Source oldSource = rowSource(table_, oldRow);
    if (event_ == Event::Update)
        for (std::size_t i = 0; i < table_.columns.size(); ++i)
            oldSource.columns[i].sql = quoteSqlName(table_.columns[i].physical);
    ExpressionTranslator translator(context_, std::vector<const Source*>{&newSource, &oldSource},
                                    bindings);
    for (const auto& definition : firing_) {
        for (const auto& assignment : definition.assignments) {
            // :NEW.x is x's value as the row holds it: converted to x's type.
            for (std::size_t i = 0; i < table_.columns.size(); ++i) {
                const NewValue& value = values[i];
                newSource.columns[i].sql = value.stored
                                               ? value.sql
                                               : storedValue(table_, table_.columns[i], value.sql,
                                                             NullCheck::Nullable, value.repeatable);
            }
            const Translated translated =
                translator.translate(*assignment.value, assignmentRules());
            if (translated.sql.size() > maxValueBytes)
                throw EngineError(ErrorKind::StatementTooLarge,
                                  {std::to_string(translated.sql.size())});
            const ColumnInfo* column = table_.column(assignment.column.name);
            const auto index = static_cast<std::size_t>(column - table_.columns.data());
            values[index] = NewValue{"(" + translated.sql + ")", false, false};
            assigned[index] = true;
        }
    }
}

} // namespace dbupdate::embedded
