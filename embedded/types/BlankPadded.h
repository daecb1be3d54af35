// Oracle's blank-padded comparison of CHAR values, and the SQL text that asks for it.
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::embedded {

class BlankPadded {
public:
    // The name under which every connection registers compare() as an SQLite collation.
    static constexpr const char* collationName = "ora_blank_padded";

    // <0, 0 or >0 as `left` sorts before, with or after `right`, the shorter padded with blanks.
    static int compare(std::string_view left, std::string_view right);

    // `sql` compared as if the shorter side were padded with blanks to the longer's length.
    static std::string collated(const std::string& sql);
};

} // namespace dbupdate::embedded
