// Oracle's blank-padded comparison of CHAR values, as an SQLite collation.
#pragma once

#include <string>

struct sqlite3;

namespace dbupdate::embedded {

class BlankPadded {
public:
    static void registerCollation(sqlite3* db);

    // `sql` compared as if the shorter side were padded with blanks to the longer's length.
    static std::string collated(const std::string& sql);
};

} // namespace dbupdate::embedded
