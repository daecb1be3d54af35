#include "../EngineError.h"
#include "Executors.h"
namespace dbupdate::embedded {
void runAlterTable(ExecutionContext&, const AlterTable&) {
    throw EngineError(ErrorKind::Unimplemented);
}
void runCreateIndex(ExecutionContext&, const CreateIndex&) {
    throw EngineError(ErrorKind::Unimplemented);
}
bool runCreateTrigger(ExecutionContext&, const CreateTrigger&) {
    throw EngineError(ErrorKind::Unimplemented);
}
} // namespace dbupdate::embedded
