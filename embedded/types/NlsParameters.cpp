// Reads TO_CHAR's NLS parameter text: name = value pairs, a value quoted or a single word.
#include "NlsParameters.h"

#include "common/AsciiCase.h"
#include "embedded/error/EngineError.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

namespace dbupdate::embedded {

namespace {

using Parameters = std::vector<std::pair<std::string, std::string>>;

[[noreturn]] void invalid() {
    throw EngineError(ErrorKind::InvalidNlsParameter);
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

Parameters readParameters(std::string_view text) {
    Parameters parameters;
    std::size_t at = 0;
    auto skipBlanks = [&] {
        while (at < text.size() && isBlank(text[at]))
            ++at;
    };
    for (skipBlanks(); at < text.size(); skipBlanks()) {
        const std::size_t nameStart = at;
        while (at < text.size() &&
               (std::isalpha(static_cast<unsigned char>(text[at])) || text[at] == '_'))
            ++at;
        std::string name = upperAscii(text.substr(nameStart, at - nameStart));
        skipBlanks();
        if (name.empty() || at == text.size() || text[at] != '=')
            invalid();
        ++at;
        skipBlanks();
        std::string value;
        if (at < text.size() && text[at] == '\'') {
            const std::size_t close = text.find('\'', at + 1);
            if (close == std::string_view::npos)
                invalid();
            value = text.substr(at + 1, close - at - 1);
            at = close + 1;
        } else {
            const std::size_t start = at;
            while (at < text.size() && !isBlank(text[at]))
                ++at;
            value = text.substr(start, at - start);
            if (value.empty())
                invalid();
        }
        parameters.emplace_back(std::move(name), std::move(value));
    }
    if (parameters.empty())
        invalid();
    return parameters;
}

// Oracle's date languages; only the first two name months and days as the engine does.
constexpr std::array languages{"AMERICAN",
                               "ENGLISH",
                               "ARABIC",
                               "BENGALI",
                               "BRAZILIAN PORTUGUESE",
                               "BULGARIAN",
                               "CANADIAN FRENCH",
                               "CATALAN",
                               "CROATIAN",
                               "CZECH",
                               "DANISH",
                               "DUTCH",
                               "EGYPTIAN",
                               "ESTONIAN",
                               "FINNISH",
                               "FRENCH",
                               "GERMAN",
                               "GERMAN DIN",
                               "GREEK",
                               "HEBREW",
                               "HUNGARIAN",
                               "ICELANDIC",
                               "INDONESIAN",
                               "ITALIAN",
                               "JAPANESE",
                               "KOREAN",
                               "LATIN AMERICAN SPANISH",
                               "LATVIAN",
                               "LITHUANIAN",
                               "MALAY",
                               "MEXICAN SPANISH",
                               "NORWEGIAN",
                               "POLISH",
                               "PORTUGUESE",
                               "ROMANIAN",
                               "RUSSIAN",
                               "SIMPLIFIED CHINESE",
                               "SLOVAK",
                               "SLOVENIAN",
                               "SPANISH",
                               "SWEDISH",
                               "THAI",
                               "TRADITIONAL CHINESE",
                               "TURKISH",
                               "UKRAINIAN",
                               "VIETNAMESE"};

} // namespace

NumberSymbols readNumberNls(std::string_view text) {
    NumberSymbols symbols;
    for (const auto& [name, value] : readParameters(text)) {
        if (name == "NLS_NUMERIC_CHARACTERS") {
            // Two different characters, neither a digit nor a sign.
            if (value.size() != 2 || value[0] == value[1])
                invalid();
            for (char c : value)
                if (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' ||
                    c == '<' || c == '>')
                    invalid();
            if (static_cast<unsigned char>(value[0]) > 0x7F ||
                static_cast<unsigned char>(value[1]) > 0x7F)
                throw EngineError(ErrorKind::Unimplemented);
            symbols.decimal = value[0];
            symbols.group = value[1];
        } else if (name != "NLS_CURRENCY" && name != "NLS_ISO_CURRENCY") {
            invalid();
        }
    }
    return symbols;
}

void checkDateNls(std::string_view text) {
    for (const auto& [name, value] : readParameters(text)) {
        if (name != "NLS_DATE_LANGUAGE")
            invalid();
        const std::string language = upperAscii(value);
        const auto found = std::find(languages.begin(), languages.end(), language);
        if (found == languages.end())
            invalid();
        if (found - languages.begin() > 1)
            throw EngineError(ErrorKind::Unimplemented);
    }
}

} // namespace dbupdate::embedded
