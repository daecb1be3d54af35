// Writes the SQLite text of a bound expression: the exact number functions, blank-padded
// comparison and the other forms SQLite has no Oracle meaning for. Decides nothing the binder
// has not decided; throws nothing.
#pragma once

#include "embedded/bind/BoundExpression.h"

#include <string>

namespace dbupdate::embedded {

std::string expressionText(const BoundExpr& expr);

} // namespace dbupdate::embedded
