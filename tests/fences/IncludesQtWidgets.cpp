// Compiled with a lower library's include path, this must fail: see tests/fences/CMakeLists.txt.
#include <QtWidgets/QWidget>
