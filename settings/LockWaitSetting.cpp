// The lock wait of a run: the setting "lock_wait" or the console's --lock-wait, in seconds.
#include "LockWaitSetting.h"

namespace dbupdate::settings {

std::optional<std::chrono::seconds> lockWaitSeconds(const QString& text) {
    bool whole = false;
    const int seconds = text.trimmed().toInt(&whole);
    if (!whole || seconds < 0 || seconds > maxLockWaitSeconds)
        return std::nullopt;
    return std::chrono::seconds(seconds);
}

std::optional<std::chrono::seconds> storedLockWait(const SettingValues& stored) {
    const auto found = stored.find(Setting::LockWait);
    return lockWaitSeconds(found != stored.end()
                               ? found->second
                               : QString(definitionOf(Setting::LockWait).defaultValue));
}

} // namespace dbupdate::settings
