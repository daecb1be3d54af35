// Binds the texts the catalogue keeps for a column's DEFAULT and a CHECK condition, for the
// statement that uses them. A text that no longer binds fails here, with Oracle's error,
// before anything is written. A renamed column is renamed in the conditions' texts too.
#pragma once

#include "BindContext.h"
#include "BoundStoredTexts.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbupdate::embedded {

// A column's DEFAULT text for one written row; its literals go to `bindings`.
BoundExpr bindStoredDefault(BindContext& context, const std::string& defaultText,
                            std::vector<Binding>& bindings);
// The same, with literals of its own (ALTER TABLE ADD: the value existing rows get).
BoundValue bindStoredDefault(BindContext& context, const std::string& defaultText);

// A check condition over `table`'s columns as its rows hold them and as a trigger's NEW row.
std::shared_ptr<const BoundCheck> bindCheckCondition(BindContext& context,
                                                     const std::shared_ptr<const TableInfo>& table,
                                                     const Expr& condition);
// The same from the text the catalogue keeps (ENABLE CONSTRAINT).
std::shared_ptr<const BoundCheck> bindStoredCheck(BindContext& context,
                                                  const std::shared_ptr<const TableInfo>& table,
                                                  const std::string& searchCondition);

// A check condition's text with its references to column `from` naming `to` instead, the rest
// as written; nullopt when it names no `from`.
std::optional<std::string> renamedInCondition(const std::string& searchCondition,
                                              const std::string& from, const std::string& to);

} // namespace dbupdate::embedded
