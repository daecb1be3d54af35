// Salted password hashes of the database's users (libsodium's Argon2id string form).
#include "PasswordHash.h"

#include "embedded/error/EngineError.h"

#include <sodium.h>

namespace dbupdate::embedded {

namespace {

void initialize() {
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw EngineError(ErrorKind::Internal, {"libsodium", "initialisation failed"});
}

} // namespace

std::string PasswordHash::create(std::string_view password) {
    initialize();
    char hash[crypto_pwhash_STRBYTES];
    // The interactive limits keep a logon well under a second.
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw EngineError(ErrorKind::Internal, {"libsodium", "out of memory"});
    return hash;
}

bool PasswordHash::verify(const std::string& hash, std::string_view password) {
    initialize();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

std::string PasswordHash::createDecoy() {
    initialize();
    char random[32];
    randombytes_buf(random, sizeof random);
    std::string hash = create(std::string_view(random, sizeof random));
    sodium_memzero(random, sizeof random);
    return hash;
}

} // namespace dbupdate::embedded
