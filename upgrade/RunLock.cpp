// One upgrade at a time: the run lock a run takes before its first step.
#include "RunLock.h"

namespace dbupdate::upgrade {

AnotherUpgradeRunning::AnotherUpgradeRunning()
    : DatabaseError("Базу данных обновляет другая программа обновления. Дождитесь её окончания "
                    "и запустите обновление снова.") {}

void lockForRun(Connection& connection, StepSink& sink) {
    const RunLock lock = connection.lockForUpgrade(runLockWait);
    if (!lock.held)
        sink.notice("Блокировка обновления недоступна, обновление идёт без неё: не запускайте "
                    "второе обновление этой базы данных одновременно (" +
                    lock.whyNot + ")");
}

} // namespace dbupdate::upgrade
