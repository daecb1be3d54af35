// Whether a bound expression's subqueries read a given table, directly or through views.
#pragma once

#include "embedded/bind/BoundExpression.h"
#include "embedded/catalog/CatalogObjects.h"

namespace dbupdate::embedded {

bool subqueryReads(const BoundExpr& expr, const TableInfo& table);

} // namespace dbupdate::embedded
