// DESCRIBE: a table's columns with their NOT NULL and types, laid out as Oracle consoles do.
#pragma once

#include "embedded/Database.h"

#include <string>

namespace dbupdate::sql {

// The description of the table `name` ("TABLE" or "SCHEMA.TABLE"; quoted names keep their
// case, others are upper-cased). Throws CommandError for a name that is no valid object name
// and for a table that does not exist (ORA-04043), and OracleError from the session.
std::string describeTable(embedded::Session& session, const std::string& name);

// A column's type as DESCRIBE prints it, from its dictionary row: NUMBER(10,2),
// VARCHAR2(20 CHAR), FLOAT(126), DATE.
std::string describedType(const std::string& dataType, const std::string& dataLength,
                          const std::string& precision, const std::string& scale,
                          const std::string& charLength, const std::string& charUsed);

} // namespace dbupdate::sql
