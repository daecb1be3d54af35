// Views where a statement names them: a view's stored query bound in its owner's schema as an
// inline view under the view's column names, the objects a query names, and the changes the
// engine refuses through a view.
#pragma once

#include "BindContext.h"
#include "Binding.h"
#include "BoundQuery.h"
#include "Source.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

// `select` bound as a view's query: no sequence values, names resolved in `owner`'s schema.
BoundQuery bindQueryInSchema(BindContext& context, const Select& select, const std::string& owner,
                             std::vector<Binding>& bindings);

// The view's query bound as a query naming the view binds it. ORA-04063 when it no longer
// binds (a table it reads was dropped, a column it names is gone).
BoundQuery bindViewQuery(BindContext& context, const ViewInfo& view,
                         std::vector<Binding>& bindings);

// For each column of the view, the select item of its query that gives it. ORA-04063 when one
// is gone.
std::vector<std::size_t> viewItems(const ViewInfo& view, const BoundQuery& query);

// A column of a view or inline view: the select item of `query` at `position` under `name`; it
// keeps the item's kind, a bare column's type, and where it came from.
SourceColumn selectedColumn(const BoundQuery& query, std::size_t position, std::string name);

// The view's columns with the types its query gives them now. Throws as a query naming the
// view does when the view no longer binds.
std::vector<ViewColumn> viewColumnsNow(BindContext& context, const ViewInfo& view);

// `reference` names the view `view`: its query as a source whose columns are the view's.
Source viewSource(BindContext& context, const TableReference& reference, const ViewInfo& view,
                  std::vector<Binding>& bindings);

// The tables and views `select` names, in its FROM lists and subqueries, with their schemas.
std::vector<Catalog::ObjectKey> objectsNamed(const Select& select, const std::string& owner);

// INSERT, UPDATE or DELETE of `name`: returns when it names no view, or a view the change may
// go through. For a view, Oracle's error where Oracle refuses the change (ORA-01732 for a view
// that combines, groups or makes rows distinct, ORA-01733 for setting a column that is an
// expression).
// `columns` are the columns the statement sets; `allColumns` for an INSERT without a column list.
void refuseChangeThroughView(BindContext& context, const ObjectName& name,
                             const std::vector<Identifier>& columns, bool allColumns);

} // namespace dbupdate::embedded
