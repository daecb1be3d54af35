// Deep copies of expression and query trees, for statements that run as several statements
// built from their parts.
#pragma once

#include "SyntaxTree.h"

#include <memory>

namespace dbupdate::embedded {

ExprPtr copyExpr(const Expr& expr);
// Null for null.
ExprPtr copyExpr(const ExprPtr& expr);
std::unique_ptr<Select> copySelect(const Select& select);

} // namespace dbupdate::embedded
