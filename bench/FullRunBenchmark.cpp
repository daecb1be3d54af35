// Times the whole upgrade over the demo database: a first run that builds everything, and a
// second run that only probes, each with the number of statements it sent.
#include "schema/UpgradePlan.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/Query.h"
#include "upgrade/Upgrade.h"

#include <benchmark/benchmark.h>

namespace {

using namespace dbupdate;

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
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override {
        return inner_->lockForUpgrade(wait);
    }
    long statements = 0;

private:
    std::unique_ptr<upgrade::Connection> inner_;
};

class NoSink : public upgrade::StepSink {
public:
    void appendStep(std::string_view) override { ++lines; }
    void setOutcome(std::string_view) override {}
    void notice(std::string_view) override {}
    long lines = 0;
};

// A new database holding the demo fixture, as the tests build it.
std::unique_ptr<testing::TestDatabase> demoDatabase() {
    auto database = std::make_unique<testing::TestDatabase>("DEMO", "bench");
    database->executeScript(DBUPDATE_FIXTURES "/demo.sql");
    return database;
}

// Signing in (the password hash check alone takes tens of milliseconds) is not part of a run.
std::unique_ptr<CountingConnection> signIn(const testing::TestDatabase& database) {
    return std::make_unique<CountingConnection>(database.connect());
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
    long statements = 0, lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto database = demoDatabase();
        auto connection = signIn(*database);
        state.ResumeTiming();
        statements = runUpgrade(*connection, lines);
    }
    state.counters["statements"] = double(statements);
    state.counters["lines"] = double(lines);
}

void secondRun(benchmark::State& state) {
    auto database = demoDatabase();
    auto connection = signIn(*database);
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
