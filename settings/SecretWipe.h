// Overwrites a password's buffer before it is let go, so freed memory does not keep it.
#pragma once

#include <QString>
#include <string>

namespace dbupdate::settings {

// Zeroes the whole buffer, also past the end of the text, and leaves `secret` empty.
void wipeSecret(std::string& secret);

// The same for a QString that holds the only reference to its text; a copy that shares it
// only lets go, as the last holder's wipe clears the text.
void wipeSecret(QString& secret);

// A password that is wiped when it goes out of scope, however the scope ends.
class WipedOnExit {
public:
    explicit WipedOnExit(std::string& secret) : secret_(secret) {}
    ~WipedOnExit() { wipeSecret(secret_); }
    WipedOnExit(const WipedOnExit&) = delete;
    WipedOnExit& operator=(const WipedOnExit&) = delete;

private:
    std::string& secret_;
};

} // namespace dbupdate::settings
