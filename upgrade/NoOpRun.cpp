// Runs the upgrade on a private copy of the schema and tells whether it did anything at all.
#include "NoOpRun.h"

#include "Cursor.h"
#include "Query.h"
#include "SchemaCopy.h"
#include "StepSink.h"

#include <algorithm>
#include <cctype>

namespace dbupdate::upgrade {

namespace {

bool isQuery(const std::string& sql) {
    const auto start =
        std::find_if_not(sql.begin(), sql.end(), [](unsigned char c) { return std::isspace(c); });
    const std::string keyword = "SELECT";
    return sql.end() - start >= std::ptrdiff_t(keyword.size()) &&
           std::equal(keyword.begin(), keyword.end(), start, [](char expected, char c) {
               return expected == std::toupper(static_cast<unsigned char>(c));
           });
}

// Notes any statement that may change the copy; queries pass unmarked.
class WriteWatch : public Connection {
public:
    explicit WriteWatch(Connection& inner) : inner_(inner) {}

    void execute(const std::string& sql) override {
        wrote = true;
        inner_.execute(sql);
    }
    std::unique_ptr<Cursor> open(const std::string& sql) override {
        if (!isQuery(sql))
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
