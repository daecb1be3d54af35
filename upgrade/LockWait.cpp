// Bounded waits for locks other sessions hold: short waits retried within one budget.
#include "LockWait.h"

#include "DatabaseError.h"
#include "SqlQuoting.h"

#include <algorithm>
#include <thread>
#include <vector>

namespace dbupdate::upgrade {

namespace {

bool isLockRefusal(const DatabaseError& error) {
    return std::string_view(error.what()).find("ORA-00054") != std::string_view::npos;
}

} // namespace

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
