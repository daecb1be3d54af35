// Overwrites a password's buffer before it is let go, so freed memory does not keep it.
#pragma once

#include "common/SecretWipe.h"

#include <QString>

namespace dbupdate::settings {

using dbupdate::WipedOnExit;
using dbupdate::wipeSecret;

// The same for a QString that holds the only reference to its text; a copy that shares it
// only lets go, as the last holder's wipe clears the text.
void wipeSecret(QString& secret);

} // namespace dbupdate::settings
