// The console's step list as JSON lines.
#include "JsonStepList.h"

#include "upgrade/RunSummary.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace dbupdate::cli {

namespace {

QString fromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The first ORA- code of a failed step's outcome; null when the error carries none.
QJsonValue errorCode(const QString& outcome) {
    static const QRegularExpression code(QStringLiteral("ORA-[0-9]{5}"));
    const QRegularExpressionMatch match = code.match(outcome);
    return match.hasMatch() ? QJsonValue(match.captured()) : QJsonValue(QJsonValue::Null);
}

QString changeName(upgrade::ChangeKind kind) {
    switch (kind) {
    case upgrade::ChangeKind::Dictionary:
        return QStringLiteral("dictionary");
    case upgrade::ChangeKind::Rows:
        return QStringLiteral("rows");
    case upgrade::ChangeKind::Index:
        return QStringLiteral("index");
    }
    return {};
}

} // namespace

void JsonStepList::print(const QJsonObject& object) {
    out_ << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

void JsonStepList::setOutcome(std::string_view outcome) {
    const bool failed = outcome != "Ok";
    QJsonObject line{
        {"caption", fromUtf8(caption_)}, {"outcome", fromUtf8(outcome)}, {"failed", failed}};
    if (failed)
        line.insert(QStringLiteral("code"), errorCode(fromUtf8(outcome)));
    if (tableRows_ && change_) {
        line.insert(QStringLiteral("change"), changeName(change_->kind));
        QJsonValue rows(0);
        if (change_->oneRow) {
            rows = 1;
        } else if (change_->kind != upgrade::ChangeKind::Dictionary) {
            const auto found = tableRows_->find(change_->table);
            if (found != tableRows_->end())
                rows = found->second ? QJsonValue(qint64(*found->second))
                                     : QJsonValue(QJsonValue::Null);
        }
        line.insert(QStringLiteral("rows"), rows);
    }
    print(line);
}

void JsonStepList::summary(const schema::RunCounts& counts) {
    const QJsonValue text = counts.listedAny()
                                ? QJsonValue(fromUtf8(upgrade::runSummary(counts.good, counts.bad)))
                                : QJsonValue(QJsonValue::Null);
    print({{"summary", text}, {"good", counts.good}, {"bad", counts.bad}});
}

void JsonStepList::stop(std::string_view error) {
    print({{"stopped", fromUtf8(error)}});
}

void JsonStepList::progress(const upgrade::StepProgress& progress) {
    const auto now = std::chrono::steady_clock::now();
    const bool firstOrLast = progress.rowsDone == 0 || progress.rowsDone >= progress.rowsTotal;
    if (!firstOrLast && lastProgress_ && now - *lastProgress_ < std::chrono::seconds(1))
        return;
    lastProgress_ = now;
    print({{"progress", fromUtf8(caption_)},
           {"rowsDone", qint64(progress.rowsDone)},
           {"rowsTotal", qint64(progress.rowsTotal)},
           {"percent", progress.percent()},
           {"secondsLeft", progress.timeLeft ? QJsonValue(qint64(progress.timeLeft->count()))
                                             : QJsonValue(QJsonValue::Null)}});
}

void JsonStepList::notice(std::string_view text) {
    print({{"notice", fromUtf8(text)}});
}

} // namespace dbupdate::cli
