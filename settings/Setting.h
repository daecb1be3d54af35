// The values of the per-user settings, with the value each reads as when absent.
#pragma once

#include <QLatin1StringView>
#include <array>

namespace dbupdate::settings {

enum class Setting { Provider, DataSource, User, Password, Remember, LockWait };

struct SettingDefinition {
    Setting setting;
    QLatin1StringView valueName;
    QLatin1StringView defaultValue;
};

inline constexpr std::array<SettingDefinition, 6> settingDefinitions{{
    {Setting::Provider, QLatin1StringView("oracle_provider"), QLatin1StringView("MSDAORA.1")},
    {Setting::DataSource, QLatin1StringView("DB"), QLatin1StringView("")},
    {Setting::User, QLatin1StringView("User"), QLatin1StringView("")},
    {Setting::Password, QLatin1StringView("Pass"), QLatin1StringView("")},
    {Setting::Remember, QLatin1StringView("Key"), QLatin1StringView("")},
    // Seconds a statement of the run may wait for locks other sessions hold.
    {Setting::LockWait, QLatin1StringView("lock_wait"), QLatin1StringView("60")},
}};

constexpr const SettingDefinition& definitionOf(Setting setting) {
    return settingDefinitions[static_cast<std::size_t>(setting)];
}

// definitionOf looks a setting up by its position in the table.
static_assert([] {
    for (std::size_t i = 0; i < settingDefinitions.size(); ++i)
        if (static_cast<std::size_t>(settingDefinitions[i].setting) != i)
            return false;
    return true;
}());

// "Key" holding this means the stored password is used without asking.
inline constexpr QLatin1StringView rememberedPassword("1");
// "Key" holding this means the operator is asked before every connection attempt.
inline constexpr QLatin1StringView askForPassword("0");

} // namespace dbupdate::settings
