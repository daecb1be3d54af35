// An OracleError raised by the engine itself, keeping its kind for callers that branch on it.
#pragma once

#include "ErrorKind.h"
#include "ErrorTable.h"
#include "OracleError.h"

#include <string>
#include <vector>

namespace dbupdate::embedded {

class EngineError : public OracleError {
public:
    explicit EngineError(ErrorKind kind, std::vector<std::string> arguments = {},
                         std::optional<std::size_t> position = {})
        : OracleError(oracleMessage(kind, arguments), position), kind_(kind) {}

    ErrorKind kind() const { return kind_; }

private:
    ErrorKind kind_;
};

} // namespace dbupdate::embedded
