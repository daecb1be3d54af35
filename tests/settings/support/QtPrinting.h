// Lets GoogleTest print Qt strings and settings values readably in failure messages.
#pragma once

#include "settings/Setting.h"

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace dbupdate::settings {

inline void PrintTo(Setting setting, std::ostream* out) {
    *out << definitionOf(setting).valueName.data();
}

} // namespace dbupdate::settings
