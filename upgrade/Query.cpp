// The one statement carrier of a run.
#include "Query.h"

#include "DatabaseError.h"
#include "common/AsciiCase.h"
#include "embedded/parse/Tokenizer.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace dbupdate::upgrade {

namespace {

std::int32_t toInteger(const std::string& text) {
    std::int64_t whole = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
    if (error == std::errc() && end == text.data() + text.size()) {
        if (whole >= std::numeric_limits<std::int32_t>::min() &&
            whole <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(whole);
    } else {
        double real = 0;
        auto [realEnd, realError] = std::from_chars(text.data(), text.data() + text.size(), real);
        if (realError == std::errc() && realEnd == text.data() + text.size() &&
            std::abs(real) < 2147483648.0)
            return static_cast<std::int32_t>(std::lround(real));
    }
    throw DatabaseError("'" + text + "' is not a valid 32-bit integer value");
}

} // namespace

void Query::setText(std::string text) {
    close();
    text_ = std::move(text);
}

void Query::open() {
    close();
    refuseUnboundParameters();
    cursor_ = connection_.open(text_);
    hasRow_ = cursor_->fetch(row_);
}

void Query::close() {
    cursor_.reset();
    row_.clear();
    hasRow_ = false;
    rowCount_.reset();
}

void Query::execute() {
    close();
    refuseUnboundParameters();
    connection_.execute(text_);
}

long Query::rowCount() {
    if (!cursor_)
        return 0;
    if (!rowCount_) {
        long count = hasRow_ ? 1 : 0;
        Row rest;
        while (hasRow_ && cursor_->fetch(rest))
            ++count;
        rowCount_ = count;
    }
    return *rowCount_;
}

void Query::refuseUnboundParameters() const {
    if (!parameterCheck_)
        return;
    // A ":name" is a parameter wherever the server would read one: not inside quoted text, a
    // quoted name or a comment. ":=" and ":1" are no names.
    using embedded::Token;
    using embedded::TokenType;
    std::optional<std::size_t> colonEnd;
    bool unbound = false;
    embedded::ScriptScanner scanner;
    scanner.advance(text_ + '\n', [&](const Token& token) {
        const bool startsName = token.type == TokenType::Word || token.text.starts_with('_');
        if (colonEnd == token.position && startsName)
            unbound = true;
        colonEnd.reset();
        if (token.type == TokenType::Symbol && token.text == ":")
            colonEnd = token.end;
    });
    if (unbound)
        throw DatabaseError("ORA-01008: not all variables bound");
}

const std::optional<std::string>* Query::field(std::size_t position) const {
    if (!hasRow_ || position >= row_.size())
        return nullptr;
    return &row_[position];
}

const std::optional<std::string>* Query::field(std::string_view name) const {
    if (!cursor_)
        return nullptr;
    const auto& names = cursor_->columnNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (equalsIgnoringAsciiCase(names[i], name))
            return field(i);
    throw DatabaseError("Field '" + std::string(name) + "' not found");
}

std::int32_t Query::fieldAsInteger(std::size_t position) const {
    auto value = field(position);
    return value && *value && !(*value)->empty() ? toInteger(**value) : 0;
}

std::int32_t Query::fieldAsInteger(std::string_view name) const {
    auto value = field(name);
    return value && *value && !(*value)->empty() ? toInteger(**value) : 0;
}

std::string Query::fieldAsText(std::size_t position) const {
    auto value = field(position);
    return value && *value ? **value : std::string();
}

std::string Query::fieldAsText(std::string_view name) const {
    auto value = field(name);
    return value && *value ? **value : std::string();
}

} // namespace dbupdate::upgrade
