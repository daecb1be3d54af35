// A connection that runs nothing.
#include "ScriptedConnection.h"

#include "upgrade/DatabaseError.h"

#include <algorithm>

namespace dbupdate::testing {

namespace {

constexpr std::string_view failure = "FAIL ";
constexpr std::string_view absentUntil = "ABSENT UNTIL ";

void failWhenScripted(const std::string& sql) {
    if (sql.starts_with(failure))
        throw upgrade::DatabaseError(sql.substr(failure.size()));
}

class NoRows : public upgrade::Cursor {
public:
    const std::vector<std::string>& columnNames() const override { return names_; }
    bool fetch(upgrade::Row&) override { return false; }

private:
    std::vector<std::string> names_;
};

} // namespace

void ScriptedConnection::execute(const std::string& sql) {
    failWhenScripted(sql);
    executed.push_back(sql);
}

std::unique_ptr<upgrade::Cursor> ScriptedConnection::open(const std::string& sql) {
    failWhenScripted(sql);
    if (sql.starts_with(absentUntil) && std::find(executed.begin(), executed.end(),
                                                  sql.substr(absentUntil.size())) == executed.end())
        throw upgrade::DatabaseError("ORA-00904: invalid identifier");
    return std::make_unique<NoRows>();
}

} // namespace dbupdate::testing
