// Text between this tool's UTF-8 strings and the ODBC API's wide characters.
#pragma once

#include "OdbcApi.h"

#include <string>
#include <string_view>

namespace dbupdate::provider {

using OdbcString = std::basic_string<SQLWCHAR>;

OdbcString toOdbcText(std::string_view utf8);
std::string fromOdbcText(const SQLWCHAR* text, std::size_t length);

} // namespace dbupdate::provider
