// Parses the session settings the engine keeps: ALTER SESSION SET TIME_ZONE = '…' and
// ALTER SESSION SET DDL_LOCK_TIMEOUT = seconds.
#include "Parsers.h"
#include "embedded/error/EngineError.h"

#include <algorithm>
#include <cctype>

namespace dbupdate::embedded {

namespace {

constexpr std::int64_t maxDdlLockTimeout = 1000000;

// A whole number of seconds from 0 to 1,000,000, with Oracle's errors for any other value.
Statement parseDdlLockTimeout(TokenStream& tokens) {
    tokens.expectSymbol("=");
    const std::size_t start = tokens.position();
    const bool negative = tokens.acceptSymbol("-");
    const Token& value = tokens.peek();
    const bool digits = value.type == TokenType::Number && !value.text.empty() &&
                        std::all_of(value.text.begin(), value.text.end(),
                                    [](unsigned char c) { return std::isdigit(c); });
    if (!digits)
        throw EngineError(ErrorKind::IntegerRequired, {}, value.position);
    std::string text = value.text;
    text.erase(0, std::min(text.find_first_not_of('0'), text.size() - 1));
    if (negative || text.size() > 7 || std::stoll(text) > maxDdlLockTimeout)
        throw EngineError(ErrorKind::ParameterOutOfRange,
                          {(negative ? "-" : "") + text, "ddl_lock_timeout", "0",
                           std::to_string(maxDdlLockTimeout)},
                          start);
    tokens.next();
    tokens.expectEnd();
    return SetDdlLockTimeout{std::stoll(text)};
}

} // namespace

Statement parseAlterSession(TokenStream& tokens) {
    tokens.expectKeyword("SET");
    if (tokens.acceptKeyword("DDL_LOCK_TIMEOUT"))
        return parseDdlLockTimeout(tokens);
    if (!tokens.acceptKeyword("TIME_ZONE"))
        tokens.fail(ErrorKind::InvalidSessionOption);
    tokens.expectSymbol("=");
    const Token& value = tokens.peek();
    if (value.type != TokenType::String)
        tokens.fail(ErrorKind::InvalidSessionOption);
    SetTimeZone set{value.text};
    tokens.next();
    tokens.expectEnd();
    return set;
}

} // namespace dbupdate::embedded
