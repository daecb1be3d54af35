// A connection that writes every statement it passes on to a trace, one line each.
#include "TracingConnection.h"

#include "DatabaseError.h"

#include <chrono>
#include <cstdio>

namespace dbupdate::upgrade {

namespace {

std::string oneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line)
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    return line;
}

std::string firstLine(std::string_view text) {
    return oneLine(text.substr(0, text.find_first_of("\r\n")));
}

std::string milliseconds(std::chrono::steady_clock::duration elapsed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f",
                  std::chrono::duration<double, std::milli>(elapsed).count());
    return text;
}

} // namespace

template <typename Action>
decltype(auto) TracingConnection::traced(const std::string& sql, Action&& action) {
    const auto started = std::chrono::steady_clock::now();
    auto line = [&](std::string_view outcome) {
        trace_.writeLine(mark_ + '\t' + milliseconds(std::chrono::steady_clock::now() - started) +
                         '\t' + oneLine(sql) + '\t' + std::string(outcome));
    };
    try {
        auto result = action();
        line("ok");
        return result;
    } catch (const DatabaseError& error) {
        line(firstLine(error.what()));
        throw;
    }
}

void TracingConnection::execute(const std::string& sql) {
    traced(sql, [&] {
        inner_->execute(sql);
        return 0;
    });
}

std::unique_ptr<Cursor> TracingConnection::open(const std::string& sql) {
    return traced(sql, [&] { return inner_->open(sql); });
}

RunLock TracingConnection::lockForUpgrade(std::chrono::seconds wait) {
    RunLock lock = traced("run lock", [&] { return inner_->lockForUpgrade(wait); });
    trace_.runLocked();
    return lock;
}

} // namespace dbupdate::upgrade
