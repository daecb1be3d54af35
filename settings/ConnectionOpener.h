// Opens a connection from a connection string; throws upgrade::DatabaseError on failure.
#pragma once

#include "upgrade/Connection.h"

#include <functional>
#include <memory>
#include <string>

namespace dbupdate::settings {

using ConnectionOpener =
    std::function<std::unique_ptr<upgrade::Connection>(const std::string& connectionString)>;

} // namespace dbupdate::settings
