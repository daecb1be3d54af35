// The Oracle dictionary views (USER_*, ALL_*, DUAL) as SQLite views over the catalogue.
#pragma once

#include <string>
#include <vector>

namespace dbupdate::embedded {

struct DictionaryView {
    std::string name;                 // USER_TABLES
    std::vector<std::string> columns; // in Oracle's order
    std::vector<bool> numeric;        // per column: holds numbers
};

class DictionaryViews {
public:
    // The CREATE TEMP VIEW statements; they call ora_user(), so the functions come first.
    static std::string creationSql();
    // nullptr when `name` is no dictionary view.
    static const DictionaryView* find(const std::string& name);
};

} // namespace dbupdate::embedded
