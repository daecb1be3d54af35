// SYS_CONTEXT('USERENV', parameter) for the parameters the engine keeps: the session's user,
// SID and what DBMS_APPLICATION_INFO set.
#include "SessionContext.h"

#include "embedded/error/EngineError.h"
#include "embedded/storage/ErrorSlot.h"
#include "embedded/types/UnicodeText.h"

#include <sqlite3.h>
#include <string>

namespace dbupdate::embedded {

namespace {

std::string valueText(sqlite3_value* value) {
    const auto* text = sqlite3_value_text(value);
    return text ? std::string(reinterpret_cast<const char*>(text),
                              static_cast<std::size_t>(sqlite3_value_bytes(value)))
                : std::string{};
}

void resultOptional(sqlite3_context* context, const std::optional<std::string>& value) {
    if (!value)
        sqlite3_result_null(context);
    else
        sqlite3_result_text(context, value->c_str(), static_cast<int>(value->size()),
                            SQLITE_TRANSIENT);
}

void sysContext(sqlite3_context* context, int, sqlite3_value** args) {
    const auto& state = *static_cast<const SessionState*>(sqlite3_user_data(context));
    if (sqlite3_value_type(args[0]) == SQLITE_NULL || sqlite3_value_type(args[1]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    // Other namespaces are contexts an application creates: none exist here.
    if (unicodeUpper(valueText(args[0])) != "USERENV") {
        sqlite3_result_null(context);
        return;
    }
    const std::string parameter = unicodeUpper(valueText(args[1]));
    const ApplicationInfo& application = state.application;
    if (parameter == "CLIENT_INFO")
        resultOptional(context, application.clientInfo);
    else if (parameter == "MODULE")
        resultOptional(context, application.module);
    else if (parameter == "ACTION")
        resultOptional(context, application.action);
    else if (parameter == "SID")
        resultOptional(context, std::to_string(state.sessionId));
    else if (parameter == "SESSION_USER" || parameter == "CURRENT_USER" ||
             parameter == "CURRENT_SCHEMA")
        resultOptional(context, state.user);
    else
        ErrorSlot::fail(context, EngineError(ErrorKind::InvalidUserenvParameter));
}

} // namespace

void registerSessionContext(sqlite3* db, SessionState& state) {
    sqlite3_create_function_v2(db, "ora_sys_context", 2, SQLITE_UTF8, &state, sysContext, nullptr,
                               nullptr, nullptr);
}

} // namespace dbupdate::embedded
