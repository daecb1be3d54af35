// Overwrites a password's buffer before it is let go, so freed memory does not keep it.
#include "SecretWipe.h"

#include <sodium.h>

namespace dbupdate::settings {

void wipeSecret(QString& secret) {
    if (secret.isDetached()) {
        secret.resize(secret.capacity());
        sodium_memzero(secret.data(), std::size_t(secret.size()) * sizeof(QChar));
    }
    secret = QString();
}

} // namespace dbupdate::settings
