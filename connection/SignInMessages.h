// What the sign-in loop tells the operator besides asking for credentials.
#pragma once

namespace dbupdate::connection {

class SignInMessages {
public:
    virtual ~SignInMessages() = default;

    // The remembered password did not connect.
    virtual void showWrongCredentials() = 0;
};

} // namespace dbupdate::connection
