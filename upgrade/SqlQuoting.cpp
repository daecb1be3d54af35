// Names and text put into the upgrade's own statements, quoted as Oracle reads them.
#include "SqlQuoting.h"

namespace dbupdate::upgrade {

namespace {

std::string quoted(const std::string& text, char quote) {
    std::string result(1, quote);
    for (char c : text) {
        result += c;
        if (c == quote)
            result += quote;
    }
    return result + quote;
}

} // namespace

std::string quotedName(const std::string& name) {
    return quoted(name, '"');
}

std::string quotedText(const std::string& text) {
    return quoted(text, '\'');
}

} // namespace dbupdate::upgrade
