// The statement trees the parser builds and the executors run.
#pragma once

#include "embedded/types/ColumnType.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dbupdate::embedded {

// A name as written: unquoted names are already upper case.
struct Identifier {
    std::string name;
    bool quoted = false;
    std::size_t position = 0;
};

// [schema.]name
struct ObjectName {
    std::optional<Identifier> schema;
    Identifier name;
};

struct Select;

struct Expr {
    enum class Kind {
        Number, // literal: the digits as written
        String, // literal: the value; national for N'…'
        Date,   // literal: 'YYYY-MM-DD' of DATE '…'
        Null,   // NULL (and '' after parsing)
        // names: [qualifier,] column; also SESSIONTIMEZONE and DBTIMEZONE, which the binder
        // takes for a column when one of that name is in scope
        Column,
        Pseudo,   // pseudocolumn: USER, SYSDATE, ROWNUM
        Sequence, // names: [schema,] sequence; sequenceValue: NEXTVAL or CURRVAL
        // functionName: upper case; args; star for COUNT(*). IN (SELECT …) has its subject as
        // the one argument and the query as subquery.
        Function,
        Unary,    // op: "-", "+" or "NOT"; args[0]
        Binary,   // op: "=", "AND", "+", "||", ...; args[0], args[1]
        IsNull,   // args[0]; negated for IS NOT NULL
        Subquery, // subquery
        Exists,   // EXISTS (subquery)
        Case,     // args: [operand (simple CASE),] WHEN, THEN, … [, ELSE]; simple, hasElse
    };

    enum class SequenceValue { Next, Current };

    Kind kind = Kind::Null;
    std::string literal;
    std::string op;
    std::string functionName;
    std::string pseudocolumn;
    SequenceValue sequenceValue = SequenceValue::Next;
    bool national = false;
    bool star = false;
    bool negated = false;
    bool distinct = false;
    bool outerJoin = false; // a column marked (+)
    bool simple = false;    // CASE operand WHEN …
    bool hasElse = false;
    std::vector<Identifier> names;
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Select> subquery;
    std::optional<ColumnType> castType; // CAST(args[0] AS castType)
    std::size_t begin = 0;              // source span, for column headings and default texts
    std::size_t end = 0;
};

using ExprPtr = std::unique_ptr<Expr>;

struct SelectItem {
    ExprPtr expr;                   // null for * and t.*
    std::optional<Identifier> star; // the qualifier of t.*; an empty name for a bare *
    std::optional<Identifier> alias;
    std::string heading; // Oracle's column name for an unaliased expression
};

struct TableReference {
    ObjectName table;
    std::optional<Identifier> alias;
    std::shared_ptr<Select> inlineView; // FROM (SELECT …): then `table` is empty
};

struct OrderItem {
    ExprPtr expr;
    bool descending = false;
    std::optional<bool> nullsFirst; // NULLS FIRST or NULLS LAST as written
};

struct Join {
    enum class Type { Cross, Inner, Left, Right, Full }; // Cross: a comma or CROSS JOIN
    Type type = Type::Cross;
    TableReference table;
    ExprPtr on;
    std::vector<Identifier> usingColumns; // JOIN … USING (columns)
    bool natural = false;                 // NATURAL JOIN: USING the columns both sides name
    std::size_t position = 0;
};

// UNION [ALL], INTERSECT or MINUS and the query block after it.
struct SetOperation {
    enum class Type { Union, UnionAll, Intersect, Minus };
    Type type = Type::Union;
    std::unique_ptr<Select> query;
    std::size_t position = 0;
};

struct Select {
    bool distinct = false;
    std::vector<SelectItem> items;
    TableReference from;
    std::vector<Join> joins; // the FROM list after its first table, in written order
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    // The blocks combined with this one, left to right; `orderBy` then sorts the whole.
    std::vector<SetOperation> setOperations;
    std::vector<OrderItem> orderBy;
};

struct ConstraintDefinition {
    enum class Type { PrimaryKey, Unique, ForeignKey, NotNull, Check };
    // What deleting a parent row does to the rows of a foreign key that refer to it.
    enum class DeleteRule { NoAction, Cascade, SetNull };
    std::optional<Identifier> name;
    Type type = Type::PrimaryKey;
    DeleteRule deleteRule = DeleteRule::NoAction;
    bool enabled = true;             // DISABLE written after it
    bool validated = true;           // the rows present are checked: VALIDATE, or ENABLE alone
    std::vector<Identifier> columns; // a check: the column it is written on, if inline
    std::shared_ptr<Expr> condition; // Check
    std::string conditionText;       // Check: as written, for SEARCH_CONDITION
    ObjectName referencedTable;
    std::vector<Identifier> referencedColumns; // empty: the parent's primary key
    std::size_t position = 0;
};

struct ColumnDefinition {
    Identifier name;
    ColumnType type;
    ExprPtr defaultValue;
    std::string defaultText;                       // as written, up to the next token
    std::vector<ConstraintDefinition> constraints; // inline NOT NULL, PRIMARY KEY, ...
    bool explicitNull = false;                     // NULL written after the type
};

struct PhysicalAttributes {
    std::optional<Identifier> tablespace;
    std::optional<std::int64_t> initialExtent; // bytes
    std::optional<std::int64_t> maxExtents;    // nullopt: UNLIMITED or not given
    bool maxExtentsGiven = false;
    std::optional<bool> logging;
};

struct CreateTable {
    ObjectName table;
    std::vector<ColumnDefinition> columns;
    std::vector<ConstraintDefinition> constraints;
    PhysicalAttributes physical;
    std::unique_ptr<Select> asSelect;
};

struct ColumnModification {
    Identifier name;
    std::optional<ColumnType> type;
    ExprPtr defaultValue;
    std::optional<std::string> defaultText;
    std::optional<bool> notNull;
    std::optional<Identifier> constraintName;
};

struct AlterTable {
    enum class Action {
        AddColumns,
        AddConstraint,
        DropColumns,       // names; setUnused
        DropUnusedColumns, // the SQLite columns that SET UNUSED kept
        DropConstraint,
        DropPrimaryKey,
        EnableConstraint,  // names: the constraint; validate
        DisableConstraint, // names: the constraint; validate; cascade
        ModifyColumns,
        RenameColumn,
        RenameTable,
    };
    ObjectName table;
    Action action = Action::AddColumns;
    std::vector<ColumnDefinition> columns; // AddColumns
    ConstraintDefinition constraint;       // AddConstraint
    std::vector<Identifier> names;         // DropColumns; DropConstraint (one); RenameColumn (two);
                                           // RenameTable (one)
    std::vector<ColumnModification> modifications; // ModifyColumns
    std::optional<bool> validate;                  // VALIDATE or NOVALIDATE as written
    bool cascade = false;
    bool setUnused = false; // DropColumns: the stored values stay until DROP UNUSED COLUMNS
};

struct DropObject {
    enum class Type { Table, Index, Sequence, Trigger, View };
    Type type = Type::Table;
    ObjectName name;
    bool cascadeConstraints = false;
};

// CREATE [OR REPLACE] VIEW name [(columns)] AS query
struct CreateView {
    bool orReplace = false;
    ObjectName name;
    std::vector<Identifier> columns;
    std::unique_ptr<Select> query;
    std::string text;         // the query as written, for USER_VIEWS.TEXT
    bool readOnly = false;    // WITH READ ONLY
    bool force = false;       // FORCE: created, INVALID, when its query names what is missing
    bool checkOption = false; // WITH CHECK OPTION
    // The CONSTRAINT name of WITH CHECK OPTION or WITH READ ONLY, when written.
    std::optional<Identifier> optionConstraint;
};

struct IndexElement {
    ExprPtr expr;
    std::string text; // as written, for USER_IND_EXPRESSIONS
    bool descending = false;
};

struct CreateIndex {
    ObjectName index;
    ObjectName table;
    bool unique = false;
    std::vector<IndexElement> elements;
};

struct CreateSequence {
    ObjectName name;
    std::optional<std::int64_t> startWith;
    std::int64_t incrementBy = 1;
    std::optional<std::int64_t> minValue;
    std::optional<std::int64_t> maxValue;
    std::int64_t cache = 20;
    bool cycle = false;
    bool order = false;
};

// ALTER SEQUENCE: only the options written are set.
struct AlterSequence {
    ObjectName name;
    std::optional<std::int64_t> incrementBy;
    std::optional<std::optional<std::int64_t>> minValue; // inner nullopt: NOMINVALUE
    std::optional<std::optional<std::int64_t>> maxValue; // inner nullopt: NOMAXVALUE
    std::optional<std::int64_t> cache;                   // 0 for NOCACHE
    std::optional<bool> cycle;
    std::optional<bool> order;
    bool restart = false;
    std::optional<std::int64_t> restartWith; // RESTART START WITH n
};

// The header of a BEFORE … FOR EACH ROW trigger: the events that fire it.
struct TriggerTiming {
    bool onInsert = false;
    bool onUpdate = false;
    std::vector<Identifier> updateColumns; // UPDATE OF …; empty: any UPDATE
};

// :NEW.column := value; (SELECT seq.NEXTVAL INTO :NEW.column FROM DUAL is read as one).
// In `value`, :NEW.x and :OLD.x are the columns x of sources named NEW and OLD.
struct TriggerAssignment {
    Identifier column;
    ExprPtr value;
};

// A trigger as its stored header and body read: what firing it means.
struct TriggerDefinition {
    ObjectName name;
    ObjectName table;
    TriggerTiming timing;
    std::vector<TriggerAssignment> assignments; // in the body's order
};

struct CreateTrigger {
    bool orReplace = false;
    TriggerDefinition definition;
    std::string body;        // BEGIN … END; as written
    std::string description; // the header from the trigger name to FOR EACH ROW
};

// What a change through views WITH CHECK OPTION asks of each row it writes: the conditions of
// those views and of the views below them, over the columns of the object the change names.
// Never parsed; set where a change through a view is written as a change of what it reads.
using ViewChecks = std::optional<std::vector<ExprPtr>>;

struct Insert {
    TableReference table;
    std::vector<Identifier> columns;
    std::vector<ExprPtr> values; // null for DEFAULT
    std::unique_ptr<Select> select;
    ViewChecks viewChecks;
};

struct Assignment {
    Identifier column;
    ExprPtr value; // null for DEFAULT
    // SET (a, b) = (SELECT …): the columns in order, and `value` the subquery that gives them
    std::vector<Identifier> rowColumns;
};

struct Update {
    TableReference table;
    std::vector<Assignment> assignments;
    ExprPtr where;
    ViewChecks viewChecks;
};

struct Delete {
    TableReference table;
    ExprPtr where;
};

// MERGE INTO target USING source ON (condition) WHEN MATCHED … WHEN NOT MATCHED …
struct MergeUpdate {
    std::vector<Assignment> assignments;
    ExprPtr where;
    ExprPtr deleteWhere;
};

struct MergeInsert {
    std::vector<Identifier> columns; // empty: all the target's columns
    std::vector<ExprPtr> values;     // null for DEFAULT
    ExprPtr where;
};

struct Merge {
    TableReference target;
    TableReference source;
    ExprPtr on;
    std::optional<MergeUpdate> matched;
    std::optional<MergeInsert> notMatched;
    ViewChecks viewChecks;
};

struct Commit {};

// ROLLBACK [WORK] [TO [SAVEPOINT] name]
struct Rollback {
    std::optional<Identifier> savepoint;
};

// SAVEPOINT name
struct Savepoint {
    Identifier name;
};

// TRUNCATE TABLE [schema.]name
struct Truncate {
    ObjectName table;
};

// ALTER SESSION SET TIME_ZONE = '…'
struct SetTimeZone {
    std::string zone;
};

// ALTER SESSION SET DDL_LOCK_TIMEOUT = seconds
struct SetDdlLockTimeout {
    std::int64_t seconds = 0;
};

// A variable of an anonymous block: name type [:= value];
struct BlockVariable {
    Identifier name;
    ColumnType type;
    bool integer = false; // BINARY_INTEGER, PLS_INTEGER
    ExprPtr initial;
};

// An argument of a procedure call, by position or as name => value.
struct CallArgument {
    std::optional<Identifier> name;
    ExprPtr value;
};

struct BlockStatement {
    enum class Kind { Null, Call, Assign };
    Kind kind = Kind::Null;
    std::vector<Identifier> target; // Call: [package.]procedure; Assign: the variable
    std::vector<CallArgument> arguments;
    ExprPtr value; // Assign
    int line = 1;  // where the statement starts, for the compiler's messages
    int column = 1;
};

// [DECLARE variable; …] BEGIN statement; … END; — an anonymous PL/SQL block.
struct Block {
    std::vector<BlockVariable> variables;
    std::vector<BlockStatement> statements;
};

using Statement =
    std::variant<Select, Insert, Update, Delete, CreateTable, AlterTable, DropObject, CreateIndex,
                 CreateSequence, CreateTrigger, Truncate, Commit, Rollback, Savepoint, SetTimeZone,
                 SetDdlLockTimeout, Block, AlterSequence, Merge, CreateView>;

} // namespace dbupdate::embedded
