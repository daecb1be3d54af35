// The rows of one statement run through ODBC, read forward as text.
#include "OdbcCursor.h"

#include "OdbcError.h"
#include "OdbcText.h"

namespace dbupdate::provider {

namespace {

// "7.00" → "7", "0.50" → "0.5", ".5" → "0.5": numbers in the plain form Oracle prints them.
std::string plainDecimal(std::string text) {
    if (text.find_first_of("eE") != std::string::npos)
        return text;
    auto point = text.find('.');
    if (point == std::string::npos)
        return text;
    auto last = text.find_last_not_of('0');
    text.erase(last == point ? point : last + 1);
    bool negative = !text.empty() && text.front() == '-';
    std::size_t digits = negative ? 1 : 0;
    if (text.size() == digits)
        return "0";
    if (text[digits] == '.')
        text.insert(text.begin() + static_cast<std::ptrdiff_t>(digits), '0');
    if (text == "-0")
        return "0";
    return text;
}

} // namespace

OdbcCursor::OdbcCursor(OdbcHandle statement, std::string_view password)
    : statement_(std::move(statement)), password_(password) {
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement_.get(), &count)))
        throw odbcError(SQL_HANDLE_STMT, statement_.get(), password_, "SQLNumResultCols");
    if (count == 0)
        throw upgrade::DatabaseError("The statement returned no result set");
    for (SQLUSMALLINT column = 1; column <= SQLUSMALLINT(count); ++column) {
        OdbcString name(256, 0);
        SQLSMALLINT length = 0;
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLSMALLINT scale = 0;
        SQLSMALLINT nullable = 0;
        auto describe = [&] {
            return SQLDescribeColW(statement_.get(), column, name.data(), SQLSMALLINT(name.size()),
                                   &length, &type, &size, &scale, &nullable);
        };
        SQLRETURN rc = describe();
        if (SQL_SUCCEEDED(rc) && length >= SQLSMALLINT(name.size())) {
            name.assign(std::size_t(length) + 1, 0);
            rc = describe();
        }
        if (!SQL_SUCCEEDED(rc))
            throw odbcError(SQL_HANDLE_STMT, statement_.get(), password_, "SQLDescribeCol");
        names_.push_back(fromOdbcText(name.data(), std::size_t(length)));
        exactNumeric_.push_back(type == SQL_DECIMAL || type == SQL_NUMERIC);
    }
}

bool OdbcCursor::fetch(upgrade::Row& row) {
    if (finished_)
        return false;
    SQLRETURN rc = SQLFetch(statement_.get());
    if (rc == SQL_NO_DATA) {
        finished_ = true;
        return false;
    }
    if (!SQL_SUCCEEDED(rc))
        throw odbcError(SQL_HANDLE_STMT, statement_.get(), password_, "SQLFetch");
    upgrade::Row next;
    next.reserve(names_.size());
    for (SQLUSMALLINT column = 1; column <= names_.size(); ++column)
        next.push_back(field(column));
    row = std::move(next);
    return true;
}

// Long values arrive in pieces: each call returns what fits and says how much was left.
std::optional<std::string> OdbcCursor::field(SQLUSMALLINT column) {
    OdbcString text;
    SQLWCHAR piece[2048];
    constexpr std::size_t pieceUnits = std::size(piece) - 1;
    while (true) {
        SQLLEN indicator = 0;
        SQLRETURN rc =
            SQLGetData(statement_.get(), column, SQL_C_WCHAR, piece, sizeof piece, &indicator);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            throw odbcError(SQL_HANDLE_STMT, statement_.get(), password_, "SQLGetData");
        if (indicator == SQL_NULL_DATA)
            return std::nullopt;
        bool cut =
            rc == SQL_SUCCESS_WITH_INFO &&
            (indicator == SQL_NO_TOTAL || std::size_t(indicator) > pieceUnits * sizeof(SQLWCHAR));
        text.append(piece, cut ? pieceUnits : std::size_t(indicator) / sizeof(SQLWCHAR));
        if (!cut)
            break;
    }
    std::string value = fromOdbcText(text.data(), text.size());
    return exactNumeric_[column - 1] ? plainDecimal(std::move(value)) : value;
}

} // namespace dbupdate::provider
