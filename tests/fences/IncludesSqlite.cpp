// Compiled with a library's include path above the engine's storage, this must fail: see
// tests/fences/CMakeLists.txt.
#include <sqlite3.h>
