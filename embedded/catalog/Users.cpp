// The catalogue of users (schemas) and their password hashes.
#include "Catalog.h"

#include <string>

namespace dbupdate::embedded {

bool Catalog::userExists(const std::string& user) {
    return passwordHash(user).has_value();
}

std::optional<std::string> Catalog::passwordHash(const std::string& user) {
    auto row = db_.query("SELECT password_hash FROM ora_users WHERE user_name = ?1", user);
    if (!row.step())
        return std::nullopt;
    return row->columnText(0);
}

std::optional<std::string> Catalog::decoyPasswordHash() {
    auto row = db_.query("SELECT value FROM ora_meta WHERE name = 'decoy_password_hash'");
    if (!row.step())
        return std::nullopt;
    return row->columnText(0);
}

void Catalog::addUser(const std::string& user, const std::string& passwordHash) {
    db_.run("INSERT INTO ora_users VALUES(?1, ?2, ?3)", user, passwordHash, now_);
}

void Catalog::storeDecoyPasswordHash(const std::string& hash) {
    db_.run("INSERT OR IGNORE INTO ora_meta VALUES('decoy_password_hash', ?1)", hash);
}

} // namespace dbupdate::embedded
