// Where the sign-in loop asks the operator for database, user name and password.
#pragma once

#include "DialogCredentials.h"

#include <optional>

namespace dbupdate::connection {

class CredentialsPrompt {
public:
    virtual ~CredentialsPrompt() = default;

    // Shows a dialog filled from the settings; when it closes, whatever the answer, it saves
    // the settings. Returns what was typed on OK, nullopt on Cancel.
    virtual std::optional<DialogCredentials> ask() = 0;
};

} // namespace dbupdate::connection
