// Pictures of widgets that window tests keep when asked to, for a person to look at.
#pragma once

class QWidget;

namespace dbupdate::testing {

// With DBUPDATE_SCREENSHOTS=FOLDER set, keeps a picture of the widget as FOLDER/NAME.png.
void screenshot(QWidget* widget, const char* name);

} // namespace dbupdate::testing
