// The catalogue of users (schemas) and their password hashes.
#include "Catalog.h"

#include <string>

namespace dbupdate::embedded {

bool Catalog::userExists(const std::string& user) {
    return passwordHash(user).has_value();
}

std::optional<std::string> Catalog::passwordHash(const std::string& user) {
    auto& row = db_.prepare("SELECT password_hash FROM ora_users WHERE user_name = ?1");
    StatementReset reset(row);
    row.bind(1, user);
    if (!row.step())
        return std::nullopt;
    return row.columnText(0);
}

std::optional<std::string> Catalog::decoyPasswordHash() {
    auto& row = db_.prepare("SELECT value FROM ora_meta WHERE name = 'decoy_password_hash'");
    StatementReset reset(row);
    if (!row.step())
        return std::nullopt;
    return row.columnText(0);
}

void Catalog::addUser(const std::string& user, const std::string& passwordHash) {
    auto& insert = db_.prepare("INSERT INTO ora_users VALUES(?1, ?2, ?3)");
    StatementReset reset(insert);
    insert.bind(1, user).bind(2, passwordHash).bind(3, now_).run();
}

void Catalog::storeDecoyPasswordHash(const std::string& hash) {
    auto& insert = db_.prepare("INSERT OR IGNORE INTO ora_meta VALUES('decoy_password_hash', ?1)");
    StatementReset reset(insert);
    insert.bind(1, hash).run();
}

} // namespace dbupdate::embedded
