// The four values a connection string is built from, and what may be shown of a failure.
#include "ConnectionParameters.h"

#include "provider/ConnectionString.h"
#include "provider/PasswordInMessage.h"
#include "upgrade/DatabaseError.h"

#include <exception>

namespace dbupdate::connection {

std::string ConnectionParameters::connectionString() const {
    return provider::buildConnectionString(provider.toStdString(), password.toStdString(),
                                           user.toStdString(), dataSource.toStdString());
}

std::unique_ptr<upgrade::Connection>
ConnectionParameters::connect(const ConnectionOpener& opener) const {
    try {
        return opener(connectionString());
    } catch (const std::exception& error) {
        // Whatever a provider lets through counts as a failed attempt, never as a crash.
        throw upgrade::DatabaseError(withoutPassword(error.what()));
    }
}

std::string ConnectionParameters::withoutPassword(std::string message) const {
    const std::string typed = password.toStdString();
    return provider::messageHidingPassword(provider::messageHidingPassword(message, typed),
                                           provider::passwordAsSent(typed));
}

} // namespace dbupdate::connection
