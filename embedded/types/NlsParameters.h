// The NLS parameter text TO_CHAR takes as its third argument.
#pragma once

#include "NumberFormat.h"

#include <string_view>

namespace dbupdate::embedded {

// A number's: NLS_NUMERIC_CHARACTERS = ''dg'' (the D and G characters), NLS_CURRENCY,
// NLS_ISO_CURRENCY. ORA-03001 for any other parameter or a malformed text, which the engine
// refuses rather than naming the error.
NumberSymbols readNumberNls(std::string_view text);

// A date's: NLS_DATE_LANGUAGE = language. ORA-03001 for another parameter, a language
// Oracle does not have, or one whose names the engine does not carry.
void checkDateNls(std::string_view text);

} // namespace dbupdate::embedded
