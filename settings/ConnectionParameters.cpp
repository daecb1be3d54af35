// The four values a connection string is built from, and what may be shown of a failure.
#include "ConnectionParameters.h"

#include "SecretWipe.h"
#include "provider/ConnectionString.h"
#include "provider/PasswordInMessage.h"
#include "upgrade/ConnectError.h"

#include <exception>

namespace dbupdate::settings {

ConnectionParameters::~ConnectionParameters() {
    wipeSecret(password);
}

std::string ConnectionParameters::connectionString() const {
    std::string typed = password.toStdString();
    const WipedOnExit wiped(typed);
    return provider::buildConnectionString(provider.toStdString(), typed, user.toStdString(),
                                           dataSource.toStdString());
}

std::unique_ptr<upgrade::Connection>
ConnectionParameters::connect(const ConnectionOpener& opener) const {
    std::string text = connectionString();
    const WipedOnExit wiped(text);
    try {
        return opener(text);
    } catch (const upgrade::ConnectError& error) {
        throw upgrade::ConnectError(error.failure(), withoutPassword(error.what()));
    } catch (const std::exception& error) {
        // Whatever a provider lets through counts as a failed attempt, never as a crash.
        throw upgrade::DatabaseError(withoutPassword(error.what()));
    }
}

std::string ConnectionParameters::withoutPassword(std::string message) const {
    std::string typed = password.toStdString();
    const WipedOnExit wiped(typed);
    return provider::messageHidingPassword(provider::messageHidingPassword(message, typed),
                                           provider::passwordAsSent(typed));
}

} // namespace dbupdate::settings
