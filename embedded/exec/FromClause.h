// The SQLite text of a bound FROM list and WHERE clause: the joins in their bound order, a
// (+) table's conditions as its LEFT JOIN's ON.
#pragma once

#include "embedded/bind/BoundQuery.h"

#include <string>

namespace dbupdate::embedded {

struct FromText {
    std::string sql;   // SQLite text after FROM
    std::string where; // SQLite condition, empty for none
};

FromText fromText(const BoundFrom& from);

} // namespace dbupdate::embedded
