// Setting and removing the process's environment variables: Win32.
#include "Environment.h"

#include <cstdlib>

namespace dbupdate::platform {

// Through the C runtime, so that std::getenv sees the change as well as the programs this
// process starts.

void setEnvironmentVariable(const std::string& name, const std::string& value) {
    ::_putenv_s(name.c_str(), value.c_str());
}

void removeEnvironmentVariable(const std::string& name) {
    ::_putenv_s(name.c_str(), "");
}

} // namespace dbupdate::platform
