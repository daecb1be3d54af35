// Oracle's blank-padded comparison of CHAR values, and the SQL text that asks for it.
#include "BlankPadded.h"

#include <algorithm>

namespace dbupdate::embedded {

// Byte order of UTF-8 is code point order; past the shorter value its missing bytes are
// blanks, so 'a' and 'a  ' are equal and 'a' sorts after 'a\t'.
int BlankPadded::compare(std::string_view left, std::string_view right) {
    const std::size_t longest = std::max(left.size(), right.size());
    for (std::size_t i = 0; i < longest; ++i) {
        const auto a = static_cast<unsigned char>(i < left.size() ? left[i] : ' ');
        const auto b = static_cast<unsigned char>(i < right.size() ? right[i] : ' ');
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

std::string BlankPadded::collated(const std::string& sql) {
    return "(" + sql + ") COLLATE " + collationName;
}

} // namespace dbupdate::embedded
