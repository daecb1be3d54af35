// The exit statuses of a run, the same for the window and the console.
#pragma once

namespace dbupdate::app {

enum ExitStatus : int {
    NoStepFailed = 0, // also when nothing was listed
    SomeStepFailed = 1,
    RunStopped = 2, // by an error, or by closing the window during the run
    SignInCancelled = 3,
    NoDisplay = 4, // the window could not be opened: no display was found
};

} // namespace dbupdate::app
