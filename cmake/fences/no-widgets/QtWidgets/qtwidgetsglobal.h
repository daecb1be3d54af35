// Every Qt Widgets header includes this one first; below gui/ it stands in Qt's place.
#pragma once
#error "Qt Widgets is for gui/ and app/ only: the libraries below them must build without a display"
