// The four values a connection string is built from, and what may be shown of a failure.
#pragma once

#include "ConnectionOpener.h"

#include <QString>
#include <memory>
#include <string>

namespace dbupdate::settings {

struct ConnectionParameters {
    QString provider;
    QString password; // as typed or stored; the connection string trims it
    QString user;
    QString dataSource;

    // The password's text is wiped when the last holder lets it go.
    ~ConnectionParameters();

    // Quoted by the connection string's own rules, so no value can add or change a key.
    std::string connectionString() const;

    // Opens the connection; any failure is rethrown as upgrade::DatabaseError (as
    // upgrade::ConnectError, with its reason, when it was one) whose message holds nothing of
    // the password.
    std::unique_ptr<upgrade::Connection> connect(const ConnectionOpener& opener) const;

    // `message` as it is when the password (as given or trimmed) cannot be found in it, else
    // a fixed text with its error code: a provider that echoes it shows nothing of it.
    std::string withoutPassword(std::string message) const;
};

} // namespace dbupdate::settings
