// One ODBC handle (environment, connection or statement) and its release.
#include "OdbcHandle.h"

#include "OdbcError.h"

#include <utility>

namespace dbupdate::provider {

namespace {

SQLSMALLINT parentType(SQLSMALLINT type) {
    return type == SQL_HANDLE_STMT ? SQL_HANDLE_DBC : SQL_HANDLE_ENV;
}

} // namespace

OdbcHandle::OdbcHandle(SQLSMALLINT type, SQLHANDLE parent) : type_(type) {
    if (SQL_SUCCEEDED(SQLAllocHandle(type, parent, &handle_)))
        return;
    handle_ = nullptr;
    if (parent == SQL_NULL_HANDLE)
        throw upgrade::DatabaseError("The ODBC driver manager could not allocate an environment");
    throw odbcError(parentType(type), parent, {}, "SQLAllocHandle");
}

OdbcHandle::~OdbcHandle() {
    if (handle_)
        SQLFreeHandle(type_, handle_);
}

OdbcHandle::OdbcHandle(OdbcHandle&& other) noexcept
    : type_(other.type_), handle_(std::exchange(other.handle_, nullptr)) {}

} // namespace dbupdate::provider
