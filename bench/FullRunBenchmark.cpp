// Times the whole upgrade over the demo database: a first run that builds everything, and a
// second run that only probes, each with the number of statements it sent.
#include "embedded/Database.h"
#include "provider/ConnectionFactory.h"
#include "provider/ConnectionString.h"
#include "schema/UpgradePlan.h"
#include "sql/ScriptReader.h"
#include "upgrade/Query.h"
#include "upgrade/Upgrade.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

using namespace dbupdate;

const std::string password = "bench";

// Counts what reaches the server.
class CountingConnection : public upgrade::Connection {
public:
    explicit CountingConnection(std::unique_ptr<upgrade::Connection> inner)
        : inner_(std::move(inner)) {}
    void execute(const std::string& sql) override {
        ++statements;
        inner_->execute(sql);
    }
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override {
        ++statements;
        return inner_->open(sql);
    }
    long statements = 0;

private:
    std::unique_ptr<upgrade::Connection> inner_;
};

class NoSink : public upgrade::StepSink {
public:
    void appendStep(std::string_view) override { ++lines; }
    void setOutcome(std::string_view) override {}
    long lines = 0;
};

std::filesystem::path demoDatabase(const QTemporaryDir& folder, int number) {
    auto path = std::filesystem::path(folder.path().toStdString()) /
                ("demo" + std::to_string(number) + ".db");
    embedded::Database::create(path);
    embedded::Database::createUser(path, "DEMO", password);
    auto session = embedded::Database::logon(path, "DEMO", password);
    std::ifstream script(DBUPDATE_FIXTURES "/demo.sql");
    if (!script)
        throw std::runtime_error("demo.sql not found");
    sql::ScriptReader reader(script);
    while (auto statement = reader.next())
        session->execute(statement->text);
    return path;
}

// Signing in (the password hash check alone takes tens of milliseconds) is not part of a run.
std::unique_ptr<CountingConnection> signIn(const std::filesystem::path& database) {
    return std::make_unique<CountingConnection>(provider::openConnection(
        provider::buildConnectionString("MSDAORA.1", password, "DEMO", database.string())));
}

// One full run; returns the statements sent and sets `lines` to the lines listed.
long runUpgrade(CountingConnection& connection, long& lines) {
    connection.statements = 0;
    upgrade::Query query(connection);
    NoSink sink;
    upgrade::Upgrade upgrade(query, sink);
    schema::runFullUpgrade(upgrade);
    lines = sink.lines;
    return connection.statements;
}

void firstRun(benchmark::State& state) {
    QTemporaryDir folder;
    int number = 0;
    long statements = 0, lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto connection = signIn(demoDatabase(folder, ++number));
        state.ResumeTiming();
        statements = runUpgrade(*connection, lines);
    }
    state.counters["statements"] = double(statements);
    state.counters["lines"] = double(lines);
}

void secondRun(benchmark::State& state) {
    QTemporaryDir folder;
    auto connection = signIn(demoDatabase(folder, 0));
    long statements = 0, lines = 0;
    runUpgrade(*connection, lines);
    for (auto _ : state)
        statements = runUpgrade(*connection, lines);
    state.counters["statements"] = double(statements);
    state.counters["lines"] = double(lines);
    state.counters["target_ms"] = 50;
}

BENCHMARK(firstRun)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(secondRun)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
