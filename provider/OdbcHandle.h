// One ODBC handle (environment, connection or statement) and its release.
#pragma once

#include "OdbcApi.h"

namespace dbupdate::provider {

// Owns the handle it allocates; statement handles must go before their connection's.
class OdbcHandle {
public:
    // Allocates a handle of `type` under `parent` (SQL_NULL_HANDLE for an environment).
    // Throws upgrade::DatabaseError with the parent's diagnostics when that fails.
    OdbcHandle(SQLSMALLINT type, SQLHANDLE parent);
    ~OdbcHandle();

    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;
    OdbcHandle(OdbcHandle&& other) noexcept;
    OdbcHandle& operator=(OdbcHandle&&) = delete;

    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = nullptr;
};

} // namespace dbupdate::provider
