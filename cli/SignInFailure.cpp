// What the console prints of a failed sign-in: the kind of failure and where it tried.
#include "SignInFailure.h"

#include "settings/SignInFailureTexts.h"
#include "upgrade/ConnectError.h"

#include <QDir>
#include <QFileInfo>

namespace dbupdate::cli {

namespace {

using upgrade::ConnectFailure;

std::string kindAndPlace(ConnectFailure failure, const QString& dataSource, const QString& user) {
    const settings::SignInFailureTexts& texts = settings::signInFailureTexts(failure);
    const QString place = texts.place == settings::SignInFailureTexts::Place::File
                              ? QDir::toNativeSeparators(QFileInfo(dataSource).absoluteFilePath())
                              : QLatin1Char('"') + dataSource + QLatin1Char('"');
    const QString clause = QString::fromUtf8(texts.consoleClause);
    // One pass over both markers, so a place that holds "%2" stays as it is.
    return (clause.contains(QLatin1String("%2"))
                ? clause.arg(place, QLatin1Char('"') + user + QLatin1Char('"'))
                : clause.arg(place))
        .toStdString();
}

} // namespace

std::string signInFailureText(const upgrade::DatabaseError& error, const QString& dataSource,
                              const QString& user) {
    const auto* connectError = dynamic_cast<const upgrade::ConnectError*>(&error);
    std::string text = kindAndPlace(connectError ? connectError->failure() : ConnectFailure::Other,
                                    dataSource, user);
    const QString message = QString::fromUtf8(error.what()).trimmed();
    if (!message.isEmpty())
        text += ": " + message.split(QLatin1Char('\n')).join(QStringLiteral(" ")).toStdString();
    return text;
}

} // namespace dbupdate::cli
