// The online type correction of a UNIT_POWER of 1,000,000 and of 4,000,000 rows (the copy's
// time should grow with the rows, not with their square) while another session inserts and
// commits a row every 50 ms: the run's time, the longest insert wait (target under 2 s),
// the failed inserts and their span (target under 1 s), and the acknowledged inserts that lost
// their value (which must be none). Then how soon a run with a lock wait of 1 s stops while
// another session holds a write (target under 3 s). And the copy alone when keys repeat.
#include "embedded/Database.h"
#include "schema/TypeCorrections.h"
#include "schema/UpgradeRun.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/UnitPowerTable.h"
#include "upgrade/LockWait.h"
#include "upgrade/Query.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <map>
#include <thread>

namespace {

using namespace dbupdate;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class NoSink : public upgrade::StepSink {
public:
    void appendStep(std::string_view) override {}
    void setOutcome(std::string_view outcome) override { ok = outcome == "Ok"; }
    void notice(std::string_view) override {}
    bool ok = false;
};

void runCorrection(testing::TestDatabase& db, upgrade::StepSink& sink,
                   std::chrono::milliseconds lockWait = upgrade::defaultLockWait) {
    auto connection = db.connect();
    upgrade::Query query(*connection);
    const upgrade::ColumnTypeCorrection correction =
        schema::powerTypeCorrection("UNIT_POWER", "Unit_Power");
    schema::UpgradeRun([&](upgrade::Upgrade& upgrade) {
        upgrade.run(correction);
    }).run(query, sink, nullptr, lockWait);
}

void BM_OnlineConversionWithInserts(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        testing::TestDatabase db;
        testing::fillUnitPower(db, state.range(0));
        auto other = embedded::Database::logon(db.path(), db.user(), db.password());
        other->setAutocommit(true);
        struct Insert {
            long id;
            bool acknowledged;
            Clock::time_point at;
            Clock::duration took;
        };
        std::vector<Insert> inserts;
        std::atomic<bool> stop = false;
        state.ResumeTiming();

        std::thread writer([&] {
            for (long id = 10000000; !stop; ++id) {
                const auto started = Clock::now();
                bool acknowledged = true;
                try {
                    other->execute("INSERT INTO unit_power(unit_id,power) VALUES(" +
                                   std::to_string(id) + "," + std::to_string(id * 3) + ")");
                } catch (const std::exception&) {
                    acknowledged = false;
                }
                inserts.push_back({id, acknowledged, started, Clock::now() - started});
                std::this_thread::sleep_until(started + 50ms);
            }
        });
        const auto started = Clock::now();
        NoSink sink;
        runCorrection(db, sink);
        const double runSeconds = std::chrono::duration<double>(Clock::now() - started).count();
        stop = true;
        writer.join();

        state.PauseTiming();
        std::map<long, std::string> stored;
        for (const std::string& row :
             db.rows("SELECT unit_id, power FROM unit_power WHERE unit_id >= 10000000"))
            stored[std::stol(row.substr(0, row.find('\t')))] = row.substr(row.find('\t') + 1);
        double lost = 0, failed = 0, longestWait = 0;
        std::optional<Clock::time_point> firstFailed, lastFailed;
        for (const Insert& insert : inserts) {
            longestWait = std::max(longestWait, std::chrono::duration<double>(insert.took).count());
            if (insert.acknowledged) {
                lost += stored[insert.id] != std::to_string(insert.id * 3);
            } else {
                ++failed;
                if (!firstFailed)
                    firstFailed = insert.at;
                lastFailed = insert.at + insert.took;
            }
        }
        state.counters["run_s"] = runSeconds;
        state.counters["converted"] = sink.ok;
        state.counters["inserts"] = double(inserts.size());
        state.counters["lost_acknowledged"] = lost;
        state.counters["failed_inserts"] = failed;
        state.counters["failed_span_s"] =
            firstFailed ? std::chrono::duration<double>(*lastFailed - *firstFailed).count() : 0;
        state.counters["longest_insert_wait_s"] = longestWait;
        state.ResumeTiming();
    }
}

BENCHMARK(BM_OnlineConversionWithInserts)
    ->Arg(1000000)
    ->Arg(4000000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// The same copy of 1,000,000 rows, alone, when each key holds `rows per key` of them, as a
// load profile's unit holds its readings: one chunk reads its key's rows again for each
// chunk its key takes.
void BM_OnlineConversionOfRepeatedKeys(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        testing::TestDatabase db;
        testing::fillUnitPower(db, 1000000);
        db.execute({"ALTER TABLE UNIT_POWER DROP CONSTRAINT PK_UNIT_POWER",
                    "UPDATE UNIT_POWER SET UNIT_ID = TRUNC(UNIT_ID / " +
                        std::to_string(state.range(0)) + ")",
                    "CREATE INDEX IX_UNIT_POWER ON UNIT_POWER(UNIT_ID)"});
        state.ResumeTiming();
        NoSink sink;
        runCorrection(db, sink);
        state.counters["converted"] = sink.ok;
    }
}

BENCHMARK(BM_OnlineConversionOfRepeatedKeys)
    ->ArgName("rows per key")
    ->Arg(1)
    ->Arg(1000)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_StopAtTheLockWaitDuringAHeldWrite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        testing::TestDatabase db;
        testing::fillUnitPower(db, 1000);
        auto holder = embedded::Database::logon(db.path(), db.user(), db.password());
        holder->execute("INSERT INTO unit_power(unit_id,power) VALUES(5000000,7)");
        state.ResumeTiming();

        const auto started = Clock::now();
        bool stopped = false;
        NoSink sink;
        try {
            runCorrection(db, sink, 1s);
        } catch (const upgrade::LockWaitExceeded&) {
            stopped = true;
        }
        state.counters["stopped"] = stopped;
        state.counters["stopped_after_s"] =
            std::chrono::duration<double>(Clock::now() - started).count();
        state.PauseTiming();
        holder->execute("ROLLBACK");
        state.ResumeTiming();
    }
}

BENCHMARK(BM_StopAtTheLockWaitDuringAHeldWrite)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
