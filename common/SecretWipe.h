// Overwrites a password's bytes before they are let go, so freed memory does not keep them.
#pragma once

#include <sodium.h>
#include <string>

namespace dbupdate {

// Zeroes the whole buffer, also past the end of the text, and leaves `secret` empty.
inline void wipeSecret(std::string& secret) {
    secret.resize(secret.capacity());
    sodium_memzero(secret.data(), secret.size());
    secret.clear();
}

// A password that is wiped when it goes out of scope, however the scope ends. As a member
// declared after the string it guards, it wipes that string also when the owner's constructor
// throws.
class WipedOnExit {
public:
    explicit WipedOnExit(std::string& secret) : secret_(secret) {}
    ~WipedOnExit() { wipeSecret(secret_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    std::string& secret_;
};

} // namespace dbupdate
