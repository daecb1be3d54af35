// The Oracle scalar functions the engine knows: arity and value kinds, checked before any SQL
// is written for a call.
#pragma once

#include "ValueKind.h"
#include "embedded/parse/SyntaxTree.h"

#include <array>
#include <string_view>

namespace dbupdate::embedded {

struct FunctionSignature {
    std::string_view name; // as Oracle spells it; "TRIM LEADING" etc. for TRIM's forms
    std::size_t minArguments = 0;
    std::size_t maxArguments = 0;
    ValueKind result = ValueKind::Unknown; // Unknown: decided by the arguments
    std::string_view sqlName;              // the registered SQLite function; empty: special form
};

// Null for a name that is not one of these functions.
const FunctionSignature* findFunctionSignature(std::string_view name);

// ORA-00909 for a function of fixed arity, ORA-00938 / ORA-00939 for the others.
void checkArity(const FunctionSignature& signature, const Expr& call);

// A value kind as ORA-00932 names it: NUMBER, CHAR, DATE, BINARY.
std::string_view kindName(ValueKind kind);

// The kind the results of CASE or COALESCE share; ORA-00932 when two differ.
ValueKind commonKind(const std::vector<ValueKind>& kinds);

} // namespace dbupdate::embedded
