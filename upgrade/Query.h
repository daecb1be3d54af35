// The one statement carrier of a run: holds a text, opens or executes it, reads the first row.
#pragma once

#include "Connection.h"
#include "Cursor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace dbupdate::upgrade {

class Query {
public:
    explicit Query(Connection& connection) : connection_(connection) {}

    // Replaces the statement text; an open result is closed first.
    void setText(std::string text);
    const std::string& text() const { return text_; }
    Connection& connection() const { return connection_; }

    // Runs the text as a row-returning statement and stands on its first row.
    void open();
    void close();
    bool isOpen() const { return cursor_ != nullptr; }

    // Runs the text as a statement that returns no rows.
    void execute();

    // Field of the current row by position or by name (names compare ignoring ASCII case).
    // Without a current row the integer reads 0 and the text reads empty.
    std::int32_t fieldAsInteger(std::size_t position) const;
    std::int32_t fieldAsInteger(std::string_view name) const;
    std::string fieldAsText(std::size_t position) const;
    std::string fieldAsText(std::string_view name) const;

    // True when the opened result has no (further) current row.
    bool endOfData() const { return !hasRow_; }

    // Number of rows of the opened result; reads the rest of it on first use.
    long rowCount();

    // When on (the default), a colon followed by a name outside quotes is a bind parameter,
    // and since the upgrade binds none, such a statement fails before it reaches the server.
    void setParameterCheck(bool on) { parameterCheck_ = on; }
    bool parameterCheck() const { return parameterCheck_; }

private:
    void refuseUnboundParameters() const;
    const std::optional<std::string>* field(std::size_t position) const;
    const std::optional<std::string>* field(std::string_view name) const;

    Connection& connection_;
    std::string text_;
    bool parameterCheck_ = true;
    std::unique_ptr<Cursor> cursor_;
    Row row_;
    bool hasRow_ = false;
    std::optional<long> rowCount_;
};

} // namespace dbupdate::upgrade
