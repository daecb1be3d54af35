// A statement with its names resolved against the catalogue and its rules checked: what the
// executor writes SQLite text from and runs. Each record points at the statement as written,
// which outlives it, for what is only copied (texts, positions).
#pragma once

#include "BindContext.h"
#include "Binding.h"
#include "BoundBlock.h"
#include "BoundConstraint.h"
#include "BoundExpression.h"
#include "BoundQuery.h"
#include "BoundStoredTexts.h"
#include "Source.h"
#include "StatementKinds.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace dbupdate::embedded {

struct BoundSelect {
    const Select* syntax = nullptr;
    BoundQuery query;
    std::vector<Binding> bindings;
};

struct BoundInsert {
    const Insert* syntax = nullptr;
    // The statement rewritten through each view it names, outermost first: the last owns
    // `syntax` when the statement names a view.
    std::vector<std::shared_ptr<const Insert>> throughViews;
    std::shared_ptr<const TableInfo> table;
    std::vector<const ColumnInfo*> targets; // the columns given values, in the values' order
    std::vector<Binding> bindings;
    std::vector<std::optional<BoundExpr>> values; // VALUES, nullopt for DEFAULT
    std::optional<BoundQuery> select;             // INSERT … SELECT
    // Through a view WITH CHECK OPTION: what each new row must meet, over `checkedRow`.
    std::unique_ptr<Source> checkedRow;
    std::vector<BoundExpr> viewChecks;
    // For each column in table order, its DEFAULT where the row gets it.
    std::vector<std::optional<BoundExpr>> defaults;
    BoundRowTriggers triggers;
};

// The table an UPDATE or DELETE writes, as its conditions and values name it.
struct BoundTarget {
    std::shared_ptr<const TableInfo> table;
    // Owned apart, so that bound expressions pointing at its columns survive a move.
    std::unique_ptr<Source> source;
};

struct BoundAssignment {
    std::size_t column = 0;                // in table order
    std::optional<BoundExpr> value;        // nullopt for DEFAULT
    std::optional<BoundExpr> defaultValue; // DEFAULT: the column's, nullopt when it has none
};

struct BoundUpdate {
    const Update* syntax = nullptr;
    // The statement rewritten through each view it names, outermost first: the last owns
    // `syntax` when the statement names a view.
    std::vector<std::shared_ptr<const Update>> throughViews;
    BoundTarget target;
    std::vector<Binding> bindings;
    std::vector<BoundAssignment> assignments; // in the SET list's order
    // The WHERE as one condition; or, when ROWNUM comparisons among its AND-ed conditions
    // limit the rows updated, the others.
    std::vector<BoundExpr> conditions;
    bool rowsLimited = false;          // a ROWNUM comparison was among the conditions
    std::optional<long long> rowLimit; // nullopt: no limit, though limited (ROWNUM > 0)
    std::vector<BoundExpr> viewChecks; // through a view WITH CHECK OPTION: what each row must meet
    BoundRowTriggers triggers;
};

struct BoundDelete {
    const Delete* syntax = nullptr;
    // The statement rewritten through each view it names, outermost first: the last owns
    // `syntax` when the statement names a view.
    std::vector<std::shared_ptr<const Delete>> throughViews;
    BoundTarget target;
    std::vector<Binding> bindings;
    std::optional<BoundExpr> condition;
};

// MERGE as the statements it stands for, built from its clauses and owned here, since the
// bound records point at them.
struct BoundMerge {
    const Merge* syntax = nullptr;
    // The statement rewritten through each view it names, outermost first: the last owns
    // `syntax` when the statement names a view.
    std::vector<std::shared_ptr<const Merge>> throughViews;
    BoundTarget target;
    std::unique_ptr<Update> updateSyntax;
    std::unique_ptr<Insert> insertSyntax;
    std::optional<BoundUpdate> update; // WHEN MATCHED
    std::optional<BoundInsert> insert; // WHEN NOT MATCHED
    // The bindings of the conditions below, over the target's rows.
    std::vector<Binding> bindings;
    std::optional<BoundExpr> severalMatches; // more than one source row would update the row
    std::optional<BoundExpr> updated;        // with DELETE WHERE: the update changes the row
    std::optional<BoundExpr> deleted;        // DELETE WHERE holds for the row
};

struct BoundCreateTable {
    const CreateTable* syntax = nullptr;
    TableInfo table; // its owner, name and columns; its SQLite name the executor's
    std::string tablespace;
    std::vector<BoundConstraint> constraints; // in the order they are added
    // AS SELECT: the query, and the columns that copy a NOT NULL column.
    std::optional<BoundQuery> asSelect;
    std::vector<Binding> bindings;
    std::vector<std::string> notNullColumns;
    // Per column: it copies a table's column as stored; the others are converted to its type.
    std::vector<bool> copiedAsStored;
};

// One MODIFY of ALTER TABLE: the column as it will be, and how its NOT NULL changes.
struct BoundModification {
    const ColumnModification* syntax = nullptr;
    ColumnInfo column;                      // its type and default as modified
    std::optional<ColumnType> previousType; // when the type changes
    std::optional<BoundConstraint> notNull; // NOT NULL added
    std::optional<ConstraintInfo> nullable; // NULL: the NOT NULL constraint dropped
};

struct BoundAlterTable {
    const AlterTable* syntax = nullptr;
    std::shared_ptr<const TableInfo> table;
    std::vector<ColumnInfo> addedColumns;                 // ADD: the new columns, numbered on
    std::vector<bool> mandatory;                          // ADD: which need a value in every row
    std::vector<std::optional<BoundValue>> addedDefaults; // ADD: what existing rows get
    std::vector<BoundConstraint> constraints; // ADD: the columns' constraints, or the one added
    std::vector<std::string> droppedColumns;  // DROP COLUMN
    // DROP COLUMN: the constraints that go with the columns; DROP CONSTRAINT and DROP PRIMARY
    // KEY: the one dropped.
    std::vector<ConstraintInfo> droppedConstraints;
    std::vector<BoundModification> modifications;    // MODIFY, in the written order
    const ColumnInfo* renamedColumn = nullptr;       // RENAME COLUMN
    std::vector<ConstraintInfo> renamedChecks;       // RENAME COLUMN: their conditions' new text
    std::optional<ConstraintInfo> changedConstraint; // ENABLE, DISABLE CONSTRAINT
    // ENABLE of a check condition that checks the rows or installs its guard, or DISABLE
    // VALIDATE of one whose rows are not validated yet.
    std::shared_ptr<const BoundCheck> enabledCheck;
    // DROP COLUMN, RENAME COLUMN: the valid triggers whose text names the column.
    std::vector<TriggerValidity> invalidatedTriggers;
};

// DROP TABLE, INDEX, SEQUENCE or TRIGGER: the object found, and what goes with it.
struct BoundDrop {
    const DropObject* syntax = nullptr;
    std::string owner;
    std::string name;
    std::shared_ptr<const TableInfo> table; // TABLE
    // TABLE: the foreign keys of other tables that CASCADE CONSTRAINTS drops with it, and
    // those of the table on itself.
    std::vector<ConstraintInfo> referencingKeys;
    std::optional<IndexInfo> index; // INDEX
};

struct BoundIndexKey {
    const ColumnInfo* column = nullptr; // null for a constant expression: a one-row index
    bool descending = false;
};

struct BoundCreateIndex {
    const CreateIndex* syntax = nullptr;
    std::shared_ptr<const TableInfo> table;
    IndexInfo index; // all but its SQLite name
    std::vector<BoundIndexKey> keys;
};

struct BoundCreateSequence {
    const CreateSequence* syntax = nullptr;
    SequenceInfo sequence; // as it starts
};

struct BoundAlterSequence {
    const AlterSequence* syntax = nullptr;
    SequenceInfo sequence; // as it goes on
};

struct BoundCreateTrigger {
    const CreateTrigger* syntax = nullptr;
    std::shared_ptr<const TableInfo> table;
    TriggerInfo trigger;   // all but whether it compiles
    bool replaces = false; // OR REPLACE over a trigger of that name
    // What its body fails to compile on; a trigger that does not compile is still stored,
    // INVALID.
    std::vector<std::string> compileErrors;
};

struct BoundTruncate {
    const Truncate* syntax = nullptr;
    std::shared_ptr<const TableInfo> table;
};

// CREATE [OR REPLACE] VIEW: the view as the catalogue stores it, and what its query reads.
struct BoundCreateView {
    const CreateView* syntax = nullptr;
    ViewInfo view;
    std::vector<Catalog::ObjectKey> dependencies;
};

// COMMIT, ROLLBACK [TO savepoint], SAVEPOINT: run by the session's transaction.
struct BoundTransactionControl {
    enum class Action { Commit, Rollback, RollbackTo, Savepoint };
    Action action = Action::Commit;
    std::string savepoint;
};

// ALTER SESSION SET …: the session checks and keeps the value.
struct BoundSessionSetting {
    std::optional<std::string> timeZone;
    std::optional<std::int64_t> ddlLockTimeoutSeconds;
};

struct BoundStatement {
    StatementProperties properties;
    std::variant<BoundSelect, BoundInsert, BoundUpdate, BoundDelete, BoundMerge, BoundCreateTable,
                 BoundAlterTable, BoundDrop, BoundCreateIndex, BoundCreateSequence,
                 BoundAlterSequence, BoundCreateTrigger, BoundTruncate, BoundBlock,
                 BoundTransactionControl, BoundSessionSetting, BoundCreateView>
        bound;
};

} // namespace dbupdate::embedded
