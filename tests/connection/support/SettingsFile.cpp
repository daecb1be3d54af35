// A settings store on a file in a temporary folder.
#include "SettingsFile.h"

namespace dbupdate::testing {

SettingsFile::SettingsFile()
    : store_(connection::SettingsStore::iniFile(folder_.path() +
                                                QStringLiteral("/Kestrovia/Tillhaven.conf"))) {}

} // namespace dbupdate::testing
