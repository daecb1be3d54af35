// Salted password hashes of the database's users (libsodium's Argon2id string form).
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::embedded {

class PasswordHash {
public:
    static std::string create(std::string_view password);
    static bool verify(const std::string& hash, std::string_view password);
    // A hash no password matches the same way a real one fails, for unknown user names.
    static const std::string& decoy();
};

} // namespace dbupdate::embedded
