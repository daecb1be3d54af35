// Whether the command line asks for the installer's quiet end of a run.
#pragma once

#include <QStringList>

namespace dbupdate::app {

// True when one of `arguments` (without the program name) equals "install" in any mix of
// ASCII letter cases; "/install" or "install=1" do not count.
bool hasInstallArgument(const QStringList& arguments);

// The arguments after the program name exactly as the process got them: taken before Qt
// removes the options it knows (as "-title install" would lose its "install").
QStringList processArguments(int argc, const char* const* argv);

} // namespace dbupdate::app
