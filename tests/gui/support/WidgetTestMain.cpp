// Entry of the window test programs: GoogleTest inside a QApplication (offscreen under CTest).
#include <QApplication>
#include <gtest/gtest.h>

namespace {

QtMessageHandler defaultHandler = nullptr;

// The offscreen platform says this whenever a message box shows; it means nothing here.
void dropOffscreenNoise(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (text.contains(QLatin1String("This plugin does not support propagateSizeHints()")))
        return;
    defaultHandler(type, context, text);
}

} // namespace

int main(int argc, char* argv[]) {
    testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time must not need a display.
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    defaultHandler = qInstallMessageHandler(dropOffscreenNoise);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
