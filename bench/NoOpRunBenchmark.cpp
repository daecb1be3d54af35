// Counts the statements a run over an upgraded database sends, and times it over a link that
// adds a fixed delay to each round trip: probe by probe against the decision on a copy.
#include "provider/ConnectionFactory.h"
#include "schema/UpgradeRun.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/Query.h"

#include <benchmark/benchmark.h>
#include <thread>

namespace {

using namespace dbupdate;

// A slow link: every statement waits `delay` before it reaches the database.
class DelayedConnection : public upgrade::Connection {
public:
    DelayedConnection(upgrade::Connection& inner, std::chrono::milliseconds delay)
        : inner_(inner), delay_(delay) {}
    void execute(const std::string& sql) override {
        roundTrip();
        inner_.execute(sql);
    }
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override {
        roundTrip();
        return inner_.open(sql);
    }
    upgrade::RunLock lockForUpgrade(std::chrono::seconds wait) override {
        roundTrip();
        return inner_.lockForUpgrade(wait);
    }
    long statements = 0;

private:
    void roundTrip() {
        ++statements;
        std::this_thread::sleep_for(delay_);
    }

    upgrade::Connection& inner_;
    std::chrono::milliseconds delay_;
};

void noOpRun(benchmark::State& state, const schema::UpgradeRun& run) {
    testing::TestDatabase database("DEMO", "bench");
    database.executeScript(DBUPDATE_FIXTURES "/demo.sql");
    auto connection = database.connect();
    {
        upgrade::Query query(*connection);
        testing::RecordingSink sink;
        schema::UpgradeRun::full().run(query, sink);
    }
    long statements = 0;
    for (auto _ : state) {
        DelayedConnection link(*connection, std::chrono::milliseconds(state.range(0)));
        upgrade::Query query(link);
        testing::RecordingSink sink;
        run.run(query, sink);
        statements = link.statements;
    }
    state.counters["statements"] = double(statements);
}

void noOpRunProbeByProbe(benchmark::State& state) {
    noOpRun(state, schema::UpgradeRun::full());
}

void noOpRunDecidedOnACopy(benchmark::State& state) {
    noOpRun(state, schema::UpgradeRun::full(provider::openPrivateDatabase));
}

// Milliseconds per round trip: none, then a link of 20 ms.
BENCHMARK(noOpRunProbeByProbe)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(noOpRunDecidedOnACopy)->Arg(0)->Arg(20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
