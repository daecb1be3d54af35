// Counts the statements a schema check sends to the database against those of a run that
// changes nothing, over the demo database before and after its upgrade, and times both: the
// check reads the schema once and, when it differs, runs the upgrade on a private copy.
#include "cli/ConsoleCheck.h"
#include "provider/ConnectionFactory.h"
#include "schema/UpgradePlan.h"
#include "schema/UpgradeRun.h"
#include "tests/support/CountingConnection.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/Query.h"
#include "upgrade/SchemaSnapshot.h"

#include <benchmark/benchmark.h>
#include <sstream>

namespace {

using namespace dbupdate;

using testing::CountingConnection;

long check(upgrade::Connection& database) {
    CountingConnection counting(database);
    std::ostringstream out;
    std::ostringstream err;
    const schema::UpgradeRun run = schema::UpgradeRun::full();
    const cli::PrivateDatabaseOpener opener = provider::openPrivateDatabase;
    benchmark::DoNotOptimize(cli::checkSchema(
        counting, {.run = run, .openPrivateDatabase = opener, .out = out, .err = err}));
    return counting.statements;
}

long noopRun(upgrade::Connection& database) {
    CountingConnection counting(database);
    upgrade::Query query(counting);
    testing::RecordingSink sink;
    schema::UpgradeRun::full().run(query, sink);
    return counting.statements;
}

void checkAgainst(benchmark::State& state, bool upgradedFirst) {
    testing::TestDatabase database("DEMO", "bench");
    database.executeScript(DBUPDATE_FIXTURES "/demo.sql");
    auto connection = database.connect();
    if (upgradedFirst)
        noopRun(*connection);
    long checkStatements = 0;
    for (auto _ : state)
        checkStatements = check(*connection);
    state.counters["check_statements"] = double(checkStatements);
    state.counters["bound"] = upgrade::SchemaSnapshot::maxQueries + 1; // and the run lock
}

void checkOfTheOldLayout(benchmark::State& state) {
    checkAgainst(state, false);
}

void checkOfAnUpToDateDatabase(benchmark::State& state) {
    checkAgainst(state, true);
}

// The reference: a run over the upgraded database, which changes nothing.
void noopRunOfAnUpToDateDatabase(benchmark::State& state) {
    testing::TestDatabase database("DEMO", "bench");
    database.executeScript(DBUPDATE_FIXTURES "/demo.sql");
    auto connection = database.connect();
    noopRun(*connection);
    long statements = 0;
    for (auto _ : state)
        statements = noopRun(*connection);
    state.counters["noop_run_statements"] = double(statements);
}

BENCHMARK(checkOfTheOldLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(checkOfAnUpToDateDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(noopRunOfAnUpToDateDatabase)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
