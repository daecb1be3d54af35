// dbupdate-cli --check: how the schema differs from what the upgrade defines, and which of the
// differences a run would mend.
#include "ConsoleCheck.h"

#include "schema/SchemaDrift.h"
#include "schema/TargetVersion.h"
#include "upgrade/DatabaseError.h"
#include "upgrade/Query.h"
#include "upgrade/RunLock.h"
#include "upgrade/SchemaCopy.h"
#include "upgrade/TracingConnection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace dbupdate::cli {

namespace {

// Notices go to standard error, as a run's do; the copy's lines are not shown.
class NoticeSink : public upgrade::StepSink {
public:
    explicit NoticeSink(std::ostream* err) : err_(err) {}
    void appendStep(std::string_view) override {}
    void setOutcome(std::string_view) override {}
    void notice(std::string_view text) override {
        if (err_)
            *err_ << "dbupdate-cli: " << text << std::endl;
    }

private:
    std::ostream* err_;
};

QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void printJson(std::ostream& out, const QJsonObject& object) {
    out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << std::endl;
}

// The differences that remain once the upgrade has run on a copy of `schema`.
schema::Drift afterTheUpgrade(const upgrade::SchemaSnapshot& schema, const CheckParts& parts) {
    std::unique_ptr<upgrade::Connection> copy = parts.openPrivateDatabase(schema.user);
    if (parts.trace)
        copy = std::make_unique<upgrade::TracingConnection>(std::move(copy), *parts.trace, "copy");
    upgrade::SchemaCopy::of(schema).rebuildIn(*copy);
    upgrade::Query query(*copy);
    NoticeSink quiet(nullptr);
    try {
        parts.run.probeByProbe().run(query, quiet);
    } catch (const std::exception& error) {
        // What the run mends before it stops stays mended on the server too.
        parts.err << "dbupdate-cli: the upgrade would stop: " << error.what() << std::endl;
    }
    return schema::compare(upgrade::SchemaSnapshot::read(*copy), schema::targetSchema());
}

} // namespace

int checkSchema(upgrade::Connection& database, const CheckParts& parts) {
    schema::Drift before;
    schema::Drift after;
    try {
        NoticeSink notices(&parts.err);
        upgrade::lockForRun(database, notices);
        const upgrade::SchemaSnapshot schema = upgrade::SchemaSnapshot::read(database);
        before = schema::compare(schema, schema::targetSchema());
        if (!before.differences.empty())
            after = afterTheUpgrade(schema, parts);
    } catch (const upgrade::DatabaseError& error) {
        parts.err << "dbupdate-cli: the schema could not be checked: " << error.what() << std::endl;
        return RunStopped;
    }

    int fixedCount = 0;
    for (const schema::Difference& difference : before.differences) {
        const bool fixed = std::none_of(
            after.differences.begin(), after.differences.end(),
            [&](const schema::Difference& left) { return left.object == difference.object; });
        fixedCount += fixed ? 1 : 0;
        if (parts.json)
            printJson(parts.out, {{"object", fromUtf8(difference.object)},
                                  {"expected", fromUtf8(difference.expected)},
                                  {"found", fromUtf8(difference.found)},
                                  {"fixed", fixed}});
        else
            parts.out << difference.object << "\t" << schema::targetVersion << ": "
                      << difference.expected << "\tdatabase: " << difference.found << "\t"
                      << (fixed ? "fixed by the upgrade" : "not fixed by the upgrade") << std::endl;
    }
    if (parts.all)
        for (const std::string& object : before.unknown) {
            if (parts.json)
                printJson(parts.out, {{"object", fromUtf8(object)}, {"unknown", true}});
            else
                parts.out << object << "\tnot defined by " << schema::targetVersion << std::endl;
        }
    const auto differences = static_cast<int>(before.differences.size());
    if (parts.json)
        printJson(parts.out, {{"differences", differences}, {"fixed", fixedCount}});
    else if (differences == 0)
        parts.out << "The schema is as " << schema::targetVersion << " defines it." << std::endl;
    else
        parts.out << "Differences from " << schema::targetVersion << ": " << differences
                  << ", fixed by the upgrade: " << fixedCount << "." << std::endl;
    return differences == 0 ? NoStepFailed : SomeStepFailed;
}

} // namespace dbupdate::cli
