// The ODBC API as the platform's driver manager declares it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>

// Text crosses the API as UTF-16 on every platform this tool supports.
static_assert(sizeof(SQLWCHAR) == 2, "ODBC wide characters are expected to be UTF-16");
