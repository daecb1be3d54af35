// The kinds of failed sign-in in the words each front-end tells them: one table for all.
#pragma once

#include "upgrade/ConnectError.h"

#include <span>

namespace dbupdate::settings {

struct SignInFailureTexts {
    // What the console's clause puts for %1: the database file as an absolute path, or the data
    // source as it was given, in double quotes.
    enum class Place { File, DataSource };

    upgrade::ConnectFailure failure;
    // The window's sentence, shown whole in message boxes and in the dialog's tooltip.
    const char* sentence;
    // The same in words that fit the dialog's one line above its buttons.
    const char* brief;
    // The console's clause: %1 is the place; %2, where it occurs, the user name in quotes.
    const char* consoleClause;
    Place place;
};

// Every kind of failure, each once.
std::span<const SignInFailureTexts> allSignInFailureTexts();

// The row of `failure`.
const SignInFailureTexts& signInFailureTexts(upgrade::ConnectFailure failure);

} // namespace dbupdate::settings
