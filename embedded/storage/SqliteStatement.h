// One prepared SQLite statement; owns the sqlite3_stmt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace dbupdate::embedded {

// A value's storage class in SQLite; the numbers are SQLite's own.
enum class StorageClass { Integer = 1, Real = 2, Text = 3, Blob = 4, Null = 5 };

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Resets the statement and clears its bindings, releasing any read it holds.
    void reset();

    SqliteStatement& bind(int index, std::string_view text);
    SqliteStatement& bind(int index, const std::string& text) {
        return bind(index, std::string_view{text});
    }
    SqliteStatement& bind(int index, std::int64_t value);
    SqliteStatement& bind(int index, const std::optional<std::string>& text);
    SqliteStatement& bindReal(int index, double value);
    SqliteStatement& bindNull(int index);
    // Binds `arguments` to ?1, ?2, … in order: text, whole numbers, doubles, optionals of them
    // (nullopt binds NULL), std::nullopt, variants of them (monostate binds NULL), and vectors
    // of any of these, one parameter an element.
    template <class... Arguments> SqliteStatement& bindAll(const Arguments&... arguments) {
        [[maybe_unused]] int index = 0; // unread when there are no arguments
        (bindArgument(index, arguments), ...);
        return *this;
    }
    // Binds the value in `column` of the row `from` stands on, whatever its storage class.
    SqliteStatement& bindColumn(int index, const SqliteStatement& from, int column);
    // The highest parameter number the statement's text uses.
    int parameterCount() const;

    // True when a row is ready; throws SqliteError on failure.
    bool step();
    // Steps to the end, discarding rows.
    void run();

    int columnCount() const;
    StorageClass columnType(int column) const;
    std::int64_t columnInt(int column) const;
    double columnDouble(int column) const;
    std::string columnText(int column) const;
    std::optional<std::string> columnOptionalText(int column) const;
    std::optional<std::int64_t> columnOptionalInt(int column) const;
    std::string columnBlob(int column) const;

    sqlite3_stmt* handle() const { return stmt_; }

private:
    template <class T> struct IsOptional : std::false_type {};
    template <class T> struct IsOptional<std::optional<T>> : std::true_type {};
    template <class T> struct IsVariant : std::false_type {};
    template <class... T> struct IsVariant<std::variant<T...>> : std::true_type {};
    template <class T> struct IsVector : std::false_type {};
    template <class T> struct IsVector<std::vector<T>> : std::true_type {};

    // Binds `value` from ?index+1 on, moving `index` past what it took.
    template <class T> void bindArgument(int& index, const T& value) {
        if constexpr (IsVector<T>::value) {
            for (const auto& element : value)
                bindArgument(index, element);
        } else {
            bindValue(++index, value);
        }
    }

    template <class T> void bindValue(int index, const T& value) {
        if constexpr (std::is_same_v<T, std::nullopt_t> || std::is_same_v<T, std::monostate>) {
            bindNull(index);
        } else if constexpr (IsOptional<T>::value) {
            if (value)
                bindValue(index, *value);
            else
                bindNull(index);
        } else if constexpr (IsVariant<T>::value) {
            std::visit([&](const auto& alternative) { bindValue(index, alternative); }, value);
        } else if constexpr (std::is_integral_v<T>) {
            bind(index, static_cast<std::int64_t>(value));
        } else if constexpr (std::is_floating_point_v<T>) {
            bindReal(index, value);
        } else {
            bind(index, std::string_view{value});
        }
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// `value` when `condition` holds, else nothing, which binds as NULL.
template <class T> std::optional<T> valueIf(bool condition, const T& value) {
    return condition ? std::optional<T>(value) : std::nullopt;
}

} // namespace dbupdate::embedded
