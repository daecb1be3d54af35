// Bounded waits for locks other sessions hold: short waits retried within one budget.
#include "LockWait.h"

#include "DatabaseError.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace dbupdate::upgrade {

namespace {

bool isLockRefusal(const DatabaseError& error) {
    return std::string_view(error.what()).find("ORA-00054") != std::string_view::npos;
}

bool isNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || c == '#' || c == '.' || c == '"';
}

// The statement's words and names, upper case, punctuation dropped.
std::vector<std::string> wordsOf(const std::string& sql) {
    std::vector<std::string> words;
    std::string word;
    for (char c : sql) {
        if (isNameCharacter(c)) {
            word += c;
        } else if (!word.empty()) {
            words.push_back(upperAscii(word));
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(upperAscii(word));
    return words;
}

std::string unquoted(std::string name) {
    name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
    return name;
}

std::string quotedText(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted += c;
        if (c == '\'')
            quoted += '\'';
    }
    return quoted + "'";
}

} // namespace

std::string lockedObjectOf(const std::string& sql) {
    const std::vector<std::string> words = wordsOf(sql);
    if (words.empty())
        return {};
    const auto after = [&](std::string_view keyword) -> std::string {
        const auto found = std::find(words.begin(), words.end(), keyword);
        return found != words.end() && found + 1 != words.end() ? unquoted(*(found + 1))
                                                                : std::string();
    };
    if (words[0] == "CREATE") {
        // An index or trigger locks the table it is made on.
        if (std::string table = after("ON"); !table.empty())
            return table;
        return after(words.size() > 3 && words[1] == "OR" ? words[3] : words[1]);
    }
    if (words[0] == "UPDATE")
        return words.size() > 1 ? unquoted(words[1]) : std::string();
    if (words[0] == "INSERT")
        return after("INTO");
    if (words[0] == "DELETE" || words[0] == "SELECT")
        return after("FROM");
    if (words.size() > 1 &&
        (words[0] == "ALTER" || words[0] == "DROP" || words[0] == "LOCK" || words[0] == "TRUNCATE"))
        return after(words[1]);
    return {};
}

LockWaitConnection::LockWaitConnection(Connection& inner, StepSink& sink, LockWaitTimes times)
    : inner_(inner), sink_(sink), times_(times) {
    const auto ddlWait = std::min<std::chrono::seconds>(
        times_.ddlWait, std::chrono::duration_cast<std::chrono::seconds>(times_.budget));
    try {
        inner_.execute("ALTER SESSION SET DDL_LOCK_TIMEOUT = " + std::to_string(ddlWait.count()));
    } catch (const DatabaseError&) {
        // An older server: each refusal comes at once and is retried after a pause.
    }
}

template <class Call> auto LockWaitConnection::retrying(const std::string& sql, Call call) {
    const auto deadline = std::chrono::steady_clock::now() + times_.budget;
    bool toldWaiting = false;
    for (;;) {
        try {
            return call();
        } catch (const DatabaseError& error) {
            if (!isLockRefusal(error))
                throw;
            const std::string object = lockedObjectOf(sql);
            if (std::chrono::steady_clock::now() + times_.pause >= deadline) {
                const std::string holder = holderOf(object);
                throw LockWaitExceeded(
                    "Объект " + object + " занят другим сеансом" +
                    (holder.empty() ? std::string() : " (" + holder + ")") + " дольше " +
                    std::to_string(
                        std::chrono::duration_cast<std::chrono::seconds>(times_.budget).count()) +
                    " с; обновление остановлено, запустите его снова, когда блокировка будет "
                    "снята: " +
                    error.what());
            }
            if (!toldWaiting) {
                sink_.notice("Ожидание блокировки: объект " + object + " занят другим сеансом");
                toldWaiting = true;
            }
            std::this_thread::sleep_for(times_.pause);
        }
    }
}

void LockWaitConnection::execute(const std::string& sql) {
    retrying(sql, [&] { inner_.execute(sql); });
}

std::unique_ptr<Cursor> LockWaitConnection::open(const std::string& sql) {
    return retrying(sql, [&] { return inner_.open(sql); });
}

std::string LockWaitConnection::holderOf(const std::string& object) {
    if (object.empty())
        return {};
    try {
        auto cursor = inner_.open(
            "SELECT s.username, s.program, s.machine FROM v$locked_object l JOIN user_objects o "
            "ON o.object_id = l.object_id JOIN v$session s ON s.sid = l.session_id WHERE "
            "o.object_name = " +
            quotedText(object) + " AND s.sid <> SYS_CONTEXT('USERENV', 'SID')");
        Row row;
        if (!cursor->fetch(row))
            return {};
        std::string holder;
        for (const auto& field : row) {
            if (!holder.empty())
                holder += ", ";
            holder += field.value_or("?");
        }
        return holder;
    } catch (const DatabaseError&) {
        // The V$ views need a grant the schema user may lack: then the holder stays unnamed.
        return {};
    }
}

} // namespace dbupdate::upgrade
