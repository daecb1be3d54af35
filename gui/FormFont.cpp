// The font every form of the program uses.
#include "FormFont.h"

namespace dbupdate::gui {

QFont formFont() {
    // Where Arial is not installed, fontconfig maps it to a metric-compatible face; Qt picks a
    // face with Cyrillic for any character the chosen one lacks.
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    return font;
}

} // namespace dbupdate::gui
