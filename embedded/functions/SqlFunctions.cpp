// The SQL functions every engine connection registers with SQLite (ora_put, ora_nextval, ...).
#include "SqlFunctions.h"

#include "NumberFunctions.h"
#include "SessionContext.h"
#include "TableRows.h"
#include "embedded/error/ErrorTable.h"
#include "embedded/storage/ErrorSlot.h"
#include "embedded/storage/SqliteDatabase.h"
#include "embedded/types/BlankPadded.h"
#include "embedded/types/ValueText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sqlite3.h>
#include <string>

namespace dbupdate::embedded {

namespace {

SessionState& stateOf(sqlite3_context* context) {
    return *static_cast<SessionState*>(sqlite3_user_data(context));
}

std::string textOf(sqlite3_value* value) {
    const auto* text = sqlite3_value_text(value);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_value_bytes(value)))
                : std::string{};
}

void fail(sqlite3_context* context, ErrorKind kind, const std::vector<std::string>& args = {}) {
    ErrorSlot::fail(context, EngineError(kind, args));
}

void putDate(sqlite3_context* context, sqlite3_value* value) {
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        fail(context, ErrorKind::InconsistentTypes,
             {"DATE", sqlite3_value_type(value) == SQLITE_BLOB ? "BINARY" : "NUMBER"});
        return;
    }
    const std::string text = textOf(value);
    const auto date = normalizeDate(text);
    if (!date) {
        fail(context, dateError(text));
        return;
    }
    sqlite3_result_text(context, date->c_str(), static_cast<int>(date->size()), SQLITE_TRANSIENT);
}

} // namespace

std::string implicitText(sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_INTEGER:
        return std::to_string(sqlite3_value_int64(value));
    case SQLITE_FLOAT: {
        std::string text = formatReal(sqlite3_value_double(value));
        if (text.starts_with("0."))
            text.erase(0, 1);
        else if (text.starts_with("-0."))
            text.erase(1, 1);
        return text;
    }
    case SQLITE_BLOB:
        return toHex(std::string_view(static_cast<const char*>(sqlite3_value_blob(value)),
                                      static_cast<std::size_t>(sqlite3_value_bytes(value))));
    default:
        return textOf(value);
    }
}

namespace {

// Text within `maximum` characters or bytes, padded with blanks to `padded` of them (CHAR).
void putText(sqlite3_context* context, sqlite3_value* value, bool characters, int maximum,
             int padded, sqlite3_value* columnName) {
    std::string text = implicitText(value);
    const std::size_t length = characters ? characterCount(text) : text.size();
    if (maximum > 0 && length > static_cast<std::size_t>(maximum)) {
        // A CAST names no column.
        if (sqlite3_value_type(columnName) == SQLITE_NULL)
            fail(context, ErrorKind::CastOutOfRange);
        else
            fail(context, ErrorKind::ValueTooLarge,
                 {textOf(columnName), std::to_string(length), std::to_string(maximum)});
        return;
    }
    if (padded > 0 && length < static_cast<std::size_t>(padded))
        text.append(static_cast<std::size_t>(padded) - length, ' ');
    sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void putRaw(sqlite3_context* context, sqlite3_value* value) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_BLOB:
        sqlite3_result_value(context, value);
        return;
    case SQLITE_TEXT:
        if (auto bytes = fromHex(textOf(value))) {
            sqlite3_result_blob(context, bytes->data(), static_cast<int>(bytes->size()),
                                SQLITE_TRANSIENT);
            return;
        }
        fail(context, ErrorKind::InvalidHex);
        return;
    default:
        fail(context, ErrorKind::InconsistentTypes, {"BINARY", "NUMBER"});
    }
}

bool isNullValue(sqlite3_value* value) {
    const int type = sqlite3_value_type(value);
    return type == SQLITE_NULL || (type == SQLITE_TEXT && sqlite3_value_bytes(value) == 0);
}

// ora_put(value, code, size1, size2, nullCheck, '"S"."T"."C"'): the value as the column
// stores it, or the Oracle error for it; nullCheck is a NullCheck. A CAST passes NULL for the
// column.
void oraPut(sqlite3_context* context, int, sqlite3_value** args) {
    sqlite3_value* value = args[0];
    if (isNullValue(value)) {
        const auto nullCheck = static_cast<NullCheck>(sqlite3_value_int(args[4]));
        if (nullCheck == NullCheck::OnInsert)
            fail(context, ErrorKind::InsertNull, {textOf(args[5])});
        else if (nullCheck == NullCheck::OnUpdate)
            fail(context, ErrorKind::UpdateNull, {textOf(args[5])});
        else
            sqlite3_result_null(context);
        return;
    }
    const auto* code = sqlite3_value_text(args[1]);
    switch (code ? static_cast<char>(code[0]) : 'N') {
    case 'N':
        NumberFunctions::putNumber(context, value, args[2], args[3]);
        return;
    case 'F':
        NumberFunctions::putFloat(context, value, args[2]);
        return;
    case 'b':
        NumberFunctions::putBinary(context, value, true);
        return;
    case 'd':
        NumberFunctions::putBinary(context, value, false);
        return;
    case 'D':
        putDate(context, value);
        return;
    case 'C':
        putText(context, value, true, sqlite3_value_int(args[2]), sqlite3_value_int(args[3]),
                args[5]);
        return;
    case 'B':
        putText(context, value, false, sqlite3_value_int(args[2]), sqlite3_value_int(args[3]),
                args[5]);
        return;
    case 'R':
        putRaw(context, value);
        return;
    default:
        putText(context, value, false, 0, 0, args[5]);
    }
}

// Oracle's || treats NULL as an empty string, and an empty result is NULL again.
void oraConcat(sqlite3_context* context, int count, sqlite3_value** args) {
    std::string text;
    for (int i = 0; i < count; ++i)
        if (sqlite3_value_type(args[i]) != SQLITE_NULL)
            text += implicitText(args[i]);
    if (text.empty())
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

void oraUser(sqlite3_context* context, int, sqlite3_value**) {
    const std::string& user = stateOf(context).user;
    sqlite3_result_text(context, user.c_str(), static_cast<int>(user.size()), SQLITE_TRANSIENT);
}

void oraSysdate(sqlite3_context* context, int, sqlite3_value**) {
    const std::string& now = stateOf(context).statementTime;
    sqlite3_result_text(context, now.c_str(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
}

void oraTimeZone(sqlite3_context* context, int, sqlite3_value**) {
    const std::string& zone = stateOf(context).timeZone;
    sqlite3_result_text(context, zone.c_str(), static_cast<int>(zone.size()), SQLITE_TRANSIENT);
}

// The row's value of a sequence for the statement's reference number `reference`: the
// first reference of a row draws the next value, the others read it.
void drawForRow(sqlite3_context* context, SessionState& state, const SessionState::SequenceKey& key,
                int reference) {
    auto found = state.activeSequences.find(key);
    if (found == state.activeSequences.end()) {
        fail(context, ErrorKind::SequenceNotFound);
        return;
    }
    auto& drawn = state.rowReferences[key];
    if (!drawn.empty() && drawn.insert(reference).second) {
        sqlite3_result_int64(context, state.currentValues.at(key));
        return;
    }
    drawn = {reference};
    const auto value = found->second.advance();
    if (!value) {
        fail(context, ErrorKind::SequenceExceedsMaximum, {key.second});
        return;
    }
    ++state.advancedSequences[key];
    state.currentValues[key] = *value;
    sqlite3_result_int64(context, *value);
}

void oraNextval(sqlite3_context* context, int, sqlite3_value** args) {
    drawForRow(context, stateOf(context), {textOf(args[0]), textOf(args[1])},
               sqlite3_value_int(args[2]));
}

// ora_currval(owner, name, reference): in a statement that also names NEXTVAL of the
// sequence, both give the row's new value, whichever comes first.
void oraCurrval(sqlite3_context* context, int, sqlite3_value** args) {
    SessionState& state = stateOf(context);
    const SessionState::SequenceKey key{textOf(args[0]), textOf(args[1])};
    if (state.statementNextvals.count(key)) {
        drawForRow(context, state, key, sqlite3_value_int(args[2]));
        return;
    }
    auto found = state.currentValues.find(key);
    if (found == state.currentValues.end()) {
        fail(context, ErrorKind::CurrvalUndefined, {key.second});
        return;
    }
    sqlite3_result_int64(context, found->second);
}

// ora_raise(code, argument, ...): the error of that ORA- code, for the statements and triggers
// the engine writes.
void oraRaise(sqlite3_context* context, int count, sqlite3_value** args) {
    const auto kind = count > 0 ? errorKindOfCode(textOf(args[0])) : std::nullopt;
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(textOf(args[i]));
    if (kind)
        fail(context, *kind, arguments);
    else
        fail(context, ErrorKind::Internal, {"ora_raise", count > 0 ? textOf(args[0]) : ""});
}

int compareBlankPadded(void*, int leftSize, const void* leftData, int rightSize,
                       const void* rightData) {
    return BlankPadded::compare(
        std::string_view(static_cast<const char*>(leftData), static_cast<std::size_t>(leftSize)),
        std::string_view(static_cast<const char*>(rightData), static_cast<std::size_t>(rightSize)));
}

} // namespace

void SqlFunctions::registerAll(SqliteDatabase& database, SessionState& state) {
    sqlite3* db = database.handle();
    struct Function {
        const char* name;
        int arguments;
        bool deterministic;
        void (*call)(sqlite3_context*, int, sqlite3_value**);
    };
    // Deterministic ones may appear in index expressions; the session-dependent ones are
    // constant within a statement, which is all SQLite's planner assumes of them.
    static constexpr Function functions[] = {
        {"ora_put", 6, true, oraPut},
        {"ora_concat", -1, true, oraConcat},
        {"ora_user", 0, false, oraUser},
        {"ora_sysdate", 0, false, oraSysdate},
        {"ora_timezone", 0, false, oraTimeZone},
        {"ora_nextval", 3, false, oraNextval},
        {"ora_currval", 3, false, oraCurrval},
        {"ora_raise", -1, false, oraRaise},
    };
    for (const auto& function : functions) {
        const int flags = SQLITE_UTF8 | (function.deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db, function.name, function.arguments, flags, &state,
                                   function.call, nullptr, nullptr, nullptr);
    }
    NumberFunctions::registerAll(db);
    registerScalarFunctions(db, state);
    registerSessionContext(db, state);
    registerTableRows(db);
    sqlite3_create_collation_v2(db, BlankPadded::collationName, SQLITE_UTF8, nullptr,
                                compareBlankPadded, nullptr);
}

} // namespace dbupdate::embedded
