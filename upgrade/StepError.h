// An error that stopped the run, with the step that was being done when it came.
#pragma once

#include "DatabaseError.h"

#include <string>

namespace dbupdate::upgrade {

// what() stays the server's message; the step is told apart so a front-end can name it.
class StepError : public DatabaseError {
public:
    StepError(const std::string& message, std::string stepName)
        : DatabaseError(message), stepName_(std::move(stepName)) {}

    const std::string& stepName() const { return stepName_; }

private:
    std::string stepName_;
};

// Thrown between two steps when a stop was asked for: no step is left half done.
class RunStopped : public std::exception {
public:
    const char* what() const noexcept override { return "the run was stopped between two steps"; }
};

} // namespace dbupdate::upgrade
