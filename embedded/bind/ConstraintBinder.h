// Binds the constraints of one CREATE TABLE or ALTER TABLE against the table, each seeing the
// ones bound before it as the executor will have added them.
#pragma once

#include "BindContext.h"
#include "BoundConstraint.h"

#include <vector>

namespace dbupdate::embedded {

// The columns a check condition names, in written order; the error Oracle gives for a session
// value, a sequence or a subquery in it.
std::vector<std::string> checkConditionColumns(const Expr& condition);

class ConstraintBinder {
public:
    // `table` as the constraints find it: its columns final, its constraints those it had.
    ConstraintBinder(BindContext& context, TableInfo table);

    // In the order of the text, before any is bound: ORA-02264 for a name in use, also by an
    // earlier constraint of the statement.
    void reserveName(const std::optional<Identifier>& written);
    // Binds in the order the executor adds them.
    void bind(const ConstraintDefinition& definition, std::size_t textOrder);

    std::vector<BoundConstraint> take() { return std::move(bound_); }

private:
    void bindKey(BoundConstraint& key);
    void bindForeignKey(BoundConstraint& key);
    void bindCheck(BoundConstraint& check);
    // ORA-00955 when the key needs an index of its own and its name is taken.
    void checkKeyIndexName(const BoundConstraint& key);

    BindContext& context_;
    TableInfo table_;
    std::vector<std::string> writtenNames_;
    std::size_t existingConstraints_; // table_'s constraints before the statement's
    std::vector<BoundConstraint> bound_;
    // The column lists of the indexes the statement's keys create.
    std::vector<std::vector<std::string>> pendingIndexes_;
};

} // namespace dbupdate::embedded
