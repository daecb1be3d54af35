// Splits an Oracle statement into tokens by Oracle's lexical rules.
#pragma once

#include "Token.h"

#include <string_view>
#include <vector>

namespace dbupdate::embedded {

class Tokenizer {
public:
    // The tokens of `sql`, ending with one End token. Throws EngineError (ORA-00911, ORA-01756,
    // ORA-01740, ORA-01741) at the offending position.
    static std::vector<Token> tokenize(std::string_view sql);
};

} // namespace dbupdate::embedded
