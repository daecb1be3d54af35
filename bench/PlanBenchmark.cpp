// Counts the statements a plan sends to the database against those of a run that changes
// nothing (about 160 today), over the demo database before and after its upgrade, and times
// the plan: reading the schema, rebuilding it in memory and running the upgrade there, also
// beside 2,000 unrelated tables.
#include "provider/ConnectionFactory.h"
#include "schema/UpgradeNames.h"
#include "schema/UpgradePlan.h"
#include "tests/support/CountingConnection.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/Query.h"
#include "upgrade/SchemaCopy.h"
#include "upgrade/Upgrade.h"

#include <benchmark/benchmark.h>

namespace {

using namespace dbupdate;

using testing::CountingConnection;

void runUpgrade(upgrade::Connection& connection) {
    upgrade::Query query(connection);
    testing::RecordingSink sink;
    upgrade::Upgrade upgrade(query, sink);
    schema::runFullUpgrade(upgrade);
}

// The statements the database gets from a plan; the copy's own are not counted.
long plan(upgrade::Connection& database) {
    CountingConnection counting(database);
    const upgrade::SchemaCopy schema = upgrade::SchemaCopy::read(counting, &schema::upgradeNames());
    auto copy = provider::openPrivateDatabase(schema.user());
    schema.rebuildIn(*copy);
    runUpgrade(*copy);
    return counting.statements;
}

void planAgainst(benchmark::State& state, bool upgradedFirst) {
    testing::TestDatabase database("DEMO", "bench");
    database.executeScript(DBUPDATE_FIXTURES "/demo.sql");
    auto connection = database.connect();
    if (upgradedFirst)
        runUpgrade(*connection);
    long planStatements = 0;
    for (auto _ : state)
        planStatements = plan(*connection);

    if (!upgradedFirst)
        runUpgrade(*connection);
    CountingConnection counting(*connection);
    runUpgrade(counting); // changes nothing after a full run
    state.counters["plan_statements"] = double(planStatements);
    state.counters["noop_run_statements"] = double(counting.statements);
    state.counters["bound"] = upgrade::SchemaCopy::maxQueries;
}

void planOfTheOldLayout(benchmark::State& state) {
    planAgainst(state, false);
}

void planOfAnUpToDateDatabase(benchmark::State& state) {
    planAgainst(state, true);
}

// The plan of an up-to-date database beside a number of unrelated tables, each with a key
// and an index: the plan's cost should follow the upgrade's objects, not the schema's size.
void planBesideUnrelatedTables(benchmark::State& state) {
    testing::TestDatabase database("DEMO", "bench");
    database.executeScript(DBUPDATE_FIXTURES "/demo.sql");
    std::vector<std::string> unrelated;
    for (int i = 0; i < state.range(0); ++i) {
        const std::string n = std::to_string(i);
        unrelated.push_back("CREATE TABLE OTHER" + n + "(ID NUMBER(38), CODE NVARCHAR2(20), " +
                            "CONSTRAINT PK_OTHER" + n + " PRIMARY KEY (ID))");
        unrelated.push_back("CREATE INDEX IX_OTHER" + n + " ON OTHER" + n + "(CODE)");
    }
    database.execute(unrelated);
    auto connection = database.connect();
    runUpgrade(*connection);
    for (auto _ : state)
        plan(*connection);
}

BENCHMARK(planOfTheOldLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(planOfAnUpToDateDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(planBesideUnrelatedTables)
    ->ArgName("unrelated_tables")
    ->Arg(0)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
