// The font every form of the program uses: Arial, 13 pixels high.
#pragma once

#include <QFont>

namespace dbupdate::gui {

QFont formFont();

} // namespace dbupdate::gui
