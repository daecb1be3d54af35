// The lock wait of a run: the setting "lock_wait" or the console's --lock-wait, in seconds.
#pragma once

#include "SettingsStore.h"

#include <QString>
#include <chrono>
#include <optional>

namespace dbupdate::settings {

// A day: longer than any lock an operator would wait for, short of overflowing the clock.
inline constexpr int maxLockWaitSeconds = 86400;

// A whole number of seconds from 0 to maxLockWaitSeconds (blanks around it allowed); nullopt
// for anything else.
std::optional<std::chrono::seconds> lockWaitSeconds(const QString& text);

// The stored setting, or its default when it is absent. nullopt when it holds no valid value.
std::optional<std::chrono::seconds> storedLockWait(const SettingValues& stored);

} // namespace dbupdate::settings
