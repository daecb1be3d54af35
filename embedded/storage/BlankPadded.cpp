// Oracle's blank-padded comparison of CHAR values, as an SQLite collation.
#include "BlankPadded.h"

#include <algorithm>
#include <sqlite3.h>

namespace dbupdate::embedded {

namespace {

constexpr const char* collationName = "ora_blank_padded";

// Byte order of UTF-8 is code point order; past the shorter value its missing bytes are
// blanks, so 'a' and 'a  ' are equal and 'a' sorts after 'a\t'.
int comparePadded(void*, int leftSize, const void* leftData, int rightSize, const void* rightData) {
    const auto* left = static_cast<const unsigned char*>(leftData);
    const auto* right = static_cast<const unsigned char*>(rightData);
    const int longest = std::max(leftSize, rightSize);
    for (int i = 0; i < longest; ++i) {
        const unsigned char a = i < leftSize ? left[i] : ' ';
        const unsigned char b = i < rightSize ? right[i] : ' ';
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}

} // namespace

void BlankPadded::registerCollation(sqlite3* db) {
    sqlite3_create_collation_v2(db, collationName, SQLITE_UTF8, nullptr, comparePadded, nullptr);
}

std::string BlankPadded::collated(const std::string& sql) {
    return "(" + sql + ") COLLATE " + collationName;
}

} // namespace dbupdate::embedded
