// A plan's copy that binds its invalid views again after each definition.
#include "ViewRebinding.h"

#include "DatabaseError.h"
#include "common/AsciiCase.h"

namespace dbupdate::upgrade {

namespace {

bool definesObjects(const std::string& sql) {
    const auto start = sql.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return false;
    const std::string word =
        upperAscii(sql.substr(start, sql.find_first_of(" \t\r\n", start) - start));
    return word == "CREATE" || word == "ALTER" || word == "DROP" || word == "RENAME";
}

} // namespace

void ViewRebindingConnection::execute(const std::string& sql) {
    inner_->execute(sql);
    if (waiting_.empty() || !definesObjects(sql))
        return;
    for (auto view = waiting_.begin(); view != waiting_.end();) {
        try {
            inner_->execute(*view);
            view = waiting_.erase(view);
        } catch (const DatabaseError&) {
            // What it reads is not there yet.
            ++view;
        }
    }
}

} // namespace dbupdate::upgrade
