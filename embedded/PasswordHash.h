// Salted password hashes of the database's users (libsodium's Argon2id string form).
#pragma once

#include <string>
#include <string_view>

namespace dbupdate::embedded {

class PasswordHash {
public:
    static std::string create(std::string_view password);
    static bool verify(const std::string& hash, std::string_view password);
    // A new hash of a random password: unknown user names are checked against it, so that
    // they cost the same time as a wrong password.
    static std::string createDecoy();
};

} // namespace dbupdate::embedded
