// The four values a connection string is built from, and what may be shown of a failure.
#include "ConnectionParameters.h"

#include "provider/ConnectionString.h"
#include "upgrade/DatabaseError.h"

#include <exception>
#include <string_view>

namespace dbupdate::connection {

namespace {

// Blanks and control characters, the ones the connection string drops around a password.
std::string_view trimmed(std::string_view text) {
    auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

void mask(std::string& message, std::string_view secret) {
    static constexpr std::string_view hidden = "********";
    if (secret.empty())
        return;
    for (std::size_t at = message.find(secret); at != std::string::npos;
         at = message.find(secret, at + hidden.size()))
        message.replace(at, secret.size(), hidden);
}

} // namespace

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
    mask(message, typed);
    mask(message, trimmed(typed));
    return message;
}

} // namespace dbupdate::connection
