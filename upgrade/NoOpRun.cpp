// Runs the upgrade on a private copy of the schema and tells whether it did anything at all.
#include "NoOpRun.h"

#include "Cursor.h"
#include "Query.h"
#include "SchemaCopy.h"
#include "StepSink.h"

#include <QString>

namespace dbupdate::upgrade {

namespace {

// Notes any statement that may change the copy; queries pass unmarked.
class WriteWatch : public Connection {
public:
    explicit WriteWatch(Connection& inner) : inner_(inner) {}

    void execute(const std::string& sql) override {
        wrote = true;
        inner_.execute(sql);
    }
    std::unique_ptr<Cursor> open(const std::string& sql) override {
        const QString start = QString::fromStdString(sql).trimmed().left(6).toUpper();
        if (start != QStringLiteral("SELECT"))
            wrote = true;
        return inner_.open(sql);
    }
    RunLock lockForUpgrade(std::chrono::seconds wait) override {
        wrote = true;
        return inner_.lockForUpgrade(wait);
    }

    bool wrote = false;

private:
    Connection& inner_;
};

// Notes that the run had anything to tell.
class HeardSink : public StepSink {
public:
    void appendStep(std::string_view) override { heard = true; }
    void setOutcome(std::string_view) override { heard = true; }
    void notice(std::string_view) override { heard = true; }
    void progress(const StepProgress&) override { heard = true; }

    bool heard = false;
};

} // namespace

bool runChangesNothing(Connection& database, const std::function<void(Upgrade&)>& body,
                       const PrivateDatabaseOpener& openCopy) {
    try {
        const SchemaCopy schema = SchemaCopy::read(database);
        const std::unique_ptr<Connection> copy = openCopy(schema.user());
        if (!copy || !schema.rebuildIn(*copy))
            return false;
        WriteWatch watched(*copy);
        Query query(watched);
        HeardSink sink;
        Upgrade upgrade(query, sink);
        body(upgrade);
        return !watched.wrote && !sink.heard && upgrade.good() + upgrade.bad() == 0;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace dbupdate::upgrade
