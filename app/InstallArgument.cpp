// Whether the command line asks for the installer's quiet end of a run.
#include "InstallArgument.h"

#include <algorithm>

namespace dbupdate::app {

namespace {

// ASCII case only: Unicode lower-casing would also turn "İNSTALL" into "install".
QChar asciiLower(QChar c) {
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + ('a' - 'A')) : c;
}

bool isInstall(const QString& argument) {
    static const QString install = QStringLiteral("install");
    return argument.size() == install.size() &&
           std::equal(argument.begin(), argument.end(), install.begin(),
                      [](QChar a, QChar b) { return asciiLower(a) == b; });
}

} // namespace

bool hasInstallArgument(const QStringList& arguments) {
    return std::any_of(arguments.begin(), arguments.end(), isInstall);
}

QStringList processArguments(int argc, const char* const* argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

} // namespace dbupdate::app
