// Setting and removing the process's environment variables.
#pragma once

#include <string>

namespace dbupdate::platform {

// Sets the variable for this process and the programs it starts, replacing any value. On
// Windows an empty value removes the variable, as the C runtime defines it there.
void setEnvironmentVariable(const std::string& name, const std::string& value);

void removeEnvironmentVariable(const std::string& name);

} // namespace dbupdate::platform
