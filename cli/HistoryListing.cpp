// dbupdate-cli --history: the last runs of the history, as text or as their JSON lines.
#include "HistoryListing.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace dbupdate::cli {

namespace {

std::string ending(const QJsonObject& run) {
    if (run.contains(QStringLiteral("stopped")))
        return "stopped: " + run.value(QStringLiteral("stopped")).toString().toStdString();
    if (run.contains(QStringLiteral("summary"))) {
        const QJsonValue summary = run.value(QStringLiteral("summary"));
        return summary.isNull() ? std::string("nothing to change")
                                : summary.toString().trimmed().toStdString();
    }
    return {};
}

} // namespace

void printHistory(const settings::RunHistory& history, int count, bool json, std::ostream& out) {
    for (const QJsonObject& run : history.last(count)) {
        if (json) {
            out << QJsonDocument(run).toJson(QJsonDocument::Compact).toStdString() << '\n';
            continue;
        }
        out << run.value(QStringLiteral("start")).toString().toStdString() << "  "
            << run.value(QStringLiteral("program")).toString().toStdString() << "  "
            << run.value(QStringLiteral("user")).toString().toStdString() << '@'
            << run.value(QStringLiteral("database")).toString().toStdString() << "  status "
            << run.value(QStringLiteral("status")).toInt() << "  " << ending(run) << '\n';
        for (const QJsonValue line : run.value(QStringLiteral("lines")).toArray()) {
            const QString outcome = line[QStringLiteral("outcome")].toString();
            if (outcome != QStringLiteral("Ok"))
                out << '\t' << line[QStringLiteral("caption")].toString().toStdString() << '\t'
                    << outcome.toStdString() << '\n';
        }
    }
    out << std::flush;
}

} // namespace dbupdate::cli
