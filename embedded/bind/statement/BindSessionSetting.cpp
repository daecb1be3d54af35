// Binds ALTER SESSION SET TIME_ZONE and DDL_LOCK_TIMEOUT; the session checks the zone against
// the ones it knows.
#include "Binders.h"

namespace dbupdate::embedded {

BoundSessionSetting bindTimeZone(const SetTimeZone& zone) {
    return {zone.zone, {}};
}

BoundSessionSetting bindDdlLockTimeout(const SetDdlLockTimeout& timeout) {
    return {{}, timeout.seconds};
}

} // namespace dbupdate::embedded
