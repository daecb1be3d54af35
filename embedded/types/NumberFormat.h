// Oracle's number format models for TO_CHAR and TO_NUMBER: 9 0 , . G D S MI PR $ FM EEEE.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::embedded {

class Decimal;

// The characters D and G of a model stand for (NLS_NUMERIC_CHARACTERS).
struct NumberSymbols {
    char decimal = '.';
    char group = ',';
};

// Throws EngineError: ORA-01481 for a model outside those elements.
std::string formatNumber(const Decimal& value, std::string_view model,
                         const NumberSymbols& symbols = {});
// The number text `text` holds under `model`, in Oracle's plain number syntax; ORA-01722
// when the text does not fit the model.
std::string readNumberText(std::string_view text, std::string_view model);

} // namespace dbupdate::embedded
