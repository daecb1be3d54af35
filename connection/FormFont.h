// The font every form of the program uses: Arial, 13 pixels high.
#pragma once

#include <QFont>

namespace dbupdate::connection {

QFont formFont();

} // namespace dbupdate::connection
