// The types a view's columns take from the select items of its query, as the dictionary lists
// them.
#pragma once

#include "BoundQuery.h"
#include "embedded/catalog/CatalogObjects.h"

namespace dbupdate::embedded {

// A bare column keeps its type and NOT NULL; a number or date expression is NUMBER or DATE;
// a text or raw expression is named by its datatype alone.
void describeViewColumn(const BoundSelectItem& item, ViewColumn& column);

} // namespace dbupdate::embedded
