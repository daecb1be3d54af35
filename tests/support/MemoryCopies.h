// Counts the copies of a secret left in the process's writable memory, for the tests that
// check that passwords are wiped rather than only let go.
#pragma once

#include <string>

namespace dbupdate::testing {

// False under AddressSanitizer, whose shadow memory is too large to scan.
bool memoryScanIsPractical();

// Places of `pattern` in the heap and the other private writable mappings, but for `pattern`'s
// own buffer.
int copiesInMemory(const std::string& pattern);

// The bytes of an ASCII text in UTF-16 as a QString holds them, made without a QString so
// that the caller holds no such copy itself.
std::string utf16Of(const std::string& ascii);

} // namespace dbupdate::testing
