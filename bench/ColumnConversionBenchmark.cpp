// The NUMBER-to-FLOAT column correction on 1,000,000 rows through the embedded engine and on
// raw SQLite, and the rate of table probes.
#include "embedded/Database.h"
#include "platform/ProcessId.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dbupdate::embedded::Database;
using dbupdate::embedded::Session;

constexpr int rowCount = 1'000'000;
constexpr int units = 100;
constexpr int accounts = 10;
constexpr int probesPerIteration = 200;

// A whole-column conversion through a temporary column, as the engine runs it and in SQLite's
// own dialect: the engine's cost over SQLite for the same work.
constexpr const char* engineConversion[] = {
    "ALTER TABLE PROFILE_POWER ADD(POWER_ FLOAT(48))",
    "UPDATE PROFILE_POWER SET power_ = power",
    "ALTER TABLE PROFILE_POWER DROP (POWER)",
    "ALTER TABLE PROFILE_POWER ADD (POWER FLOAT(48))",
    "UPDATE PROFILE_POWER SET power = power_",
    "ALTER TABLE PROFILE_POWER DROP (POWER_)",
};
constexpr const char* rawConversion[] = {
    "ALTER TABLE PROFILE_POWER ADD COLUMN POWER_ REAL",
    "UPDATE PROFILE_POWER SET POWER_ = POWER",
    "ALTER TABLE PROFILE_POWER DROP COLUMN POWER",
    "ALTER TABLE PROFILE_POWER ADD COLUMN POWER REAL",
    "UPDATE PROFILE_POWER SET POWER = POWER_",
    "ALTER TABLE PROFILE_POWER DROP COLUMN POWER_",
};

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& sql) {
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

// Stands in for the engine's ora_raise, which its key triggers name, so that they compile on a
// connection of SQLite alone; the rows loaded break no key.
void refuse(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_error(context, "refused", -1);
}

// Fills `table` (already created) with the measurement rows, in one transaction.
void fillRows(sqlite3* db, const std::string& table) {
    exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db,
                             ("INSERT INTO " + table +
                              "(UNIT_ID, ACCOUNT_ID, DATE_TIME, TYPE, POWER) "
                              "VALUES(?1, ?2, ?3, 0, ?4)")
                                 .c_str(),
                             -1, &insert, nullptr),
          db);
    for (int i = 0; i < rowCount; ++i) {
        const int slot = i / (units * accounts);
        char date[32];
        std::snprintf(date, sizeof date, "2024-%02d-%02d %02d:%02d:00", 1 + slot / 1440 % 12,
                      1 + slot / 48 % 28, slot / 2 % 24, slot % 2 * 30);
        sqlite3_bind_int(insert, 1, 1 + i % units);
        sqlite3_bind_int(insert, 2, 1 + i / units % accounts);
        sqlite3_bind_text(insert, 3, date, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 4, static_cast<sqlite3_int64>(i) * 7 - 3'000'000);
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
    // Both databases start their conversion with an empty write-ahead log.
    exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
}

constexpr const char* engineTable =
    "CREATE TABLE PROFILE_POWER(UNIT_ID NUMBER(38),ACCOUNT_ID NUMBER(38),DATE_TIME DATE,TYPE "
    "NUMBER(38),POWER NUMBER(38) NOT NULL,CONSTRAINT FK_PROFILE_POWER1 FOREIGN KEY (UNIT_ID) "
    "REFERENCES UNIT(UNIT_ID),CONSTRAINT FK_PROFILE_POWER2 FOREIGN KEY (ACCOUNT_ID) REFERENCES "
    "ACCOUNT(ACCOUNT_ID),CONSTRAINT PK_PROFILE_POWER PRIMARY KEY "
    "(UNIT_ID,ACCOUNT_ID,DATE_TIME,TYPE)) TABLESPACE USERS STORAGE (INITIAL 64K MAXEXTENTS "
    "UNLIMITED) LOGGING";

struct Fixture {
    fs::path directory;
    fs::path engineFile;
    fs::path rawFile;
    std::unique_ptr<Session> session;
    sqlite3* raw = nullptr;

    Fixture() {
        directory = fs::temp_directory_path() /
                    ("bench-conversion-" + std::to_string(dbupdate::platform::currentProcessId()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        engineFile = directory / "engine.db";
        rawFile = directory / "raw.db";

        Database::create(engineFile);
        Database::createUser(engineFile, "APP", "app");
        session = Database::logon(engineFile, "APP", "app");
        session->setAutocommit(true);
        session->execute("CREATE TABLE UNIT(UNIT_ID NUMBER(38),CONSTRAINT PK_UNIT PRIMARY KEY "
                         "(UNIT_ID)) TABLESPACE USERS STORAGE (INITIAL 64K MAXEXTENTS UNLIMITED) "
                         "LOGGING");
        session->execute("CREATE TABLE ACCOUNT(ACCOUNT_ID NUMBER(38),CONSTRAINT PK_ACCOUNT "
                         "PRIMARY KEY (ACCOUNT_ID)) TABLESPACE USERS STORAGE (INITIAL 64K "
                         "MAXEXTENTS UNLIMITED) LOGGING");
        for (int unit = 1; unit <= units; ++unit)
            session->execute("INSERT INTO UNIT(UNIT_ID) VALUES(" + std::to_string(unit) + ")");
        for (int account = 1; account <= accounts; ++account)
            session->execute("INSERT INTO ACCOUNT(ACCOUNT_ID) VALUES(" + std::to_string(account) +
                             ")");
        check(sqlite3_open(rawFile.c_str(), &raw), raw);
        exec(raw, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL");
    }

    // A fresh PROFILE_POWER with POWER NUMBER(38), through the engine's DDL; the rows go
    // straight into its SQLite table, since loading them is not what is measured.
    void rebuildEngineTable() {

        try {
            session->execute("DROP TABLE PROFILE_POWER");
        } catch (const std::exception&) {
        }
        session->execute(engineTable);
        sqlite3* direct = nullptr;
        check(sqlite3_open(engineFile.c_str(), &direct), direct);
        sqlite3_busy_timeout(direct, 10000);
        sqlite3_create_function_v2(direct, "ora_raise", -1, SQLITE_UTF8, nullptr, refuse, nullptr,
                                   nullptr, nullptr);
        fillRows(direct, "\"APP.PROFILE_POWER\"");
        sqlite3_close(direct);
    }

    // The same table on raw SQLite: the same columns and the key's unique index.
    void rebuildRawTable() {
        exec(raw, "DROP TABLE IF EXISTS PROFILE_POWER");
        exec(raw, "CREATE TABLE PROFILE_POWER(UNIT_ID INTEGER, ACCOUNT_ID INTEGER, DATE_TIME "
                  "TEXT, TYPE INTEGER, POWER INTEGER NOT NULL)");
        exec(raw, "CREATE UNIQUE INDEX PK_PROFILE_POWER ON PROFILE_POWER(UNIT_ID, ACCOUNT_ID, "
                  "DATE_TIME, TYPE)");
        fillRows(raw, "PROFILE_POWER");
    }

    ~Fixture() {
        session.reset();
        sqlite3_close(raw);
        fs::remove_all(directory);
    }
};

Fixture& fixture() {
    static Fixture instance;
    return instance;
}

struct Timing {
    double engine;
    double raw;
};
std::vector<Timing> timings;

template <class Step> double timed(Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each repetition builds both tables afresh (POWER NUMBER(38), as the upgrade meets it) and
// converts them one right after the other, so that both meet the same machine load.
void BM_ColumnConversion(benchmark::State& state) {
    Fixture& data = fixture();
    for (auto _ : state) {
        Timing timing{};
        data.rebuildRawTable();
        timing.raw = timed([&] {
            for (const char* sql : rawConversion)
                exec(data.raw, sql);
        });
        data.rebuildEngineTable();
        timing.engine = timed([&] {
            for (const char* sql : engineConversion)
                data.session->execute(sql);
        });
        state.SetIterationTime(timing.engine);
        state.counters["raw_sqlite_s"] = timing.raw;
        state.counters["engine_s"] = timing.engine;
        state.counters["ratio"] = timing.engine / timing.raw;
        timings.push_back(timing);
    }
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double probesPerSecond = 0;

void BM_TableProbes(benchmark::State& state) {
    Fixture& data = fixture();
    const auto start = std::chrono::steady_clock::now();
    const std::string names[] = {"PROFILE_POWER", "UNIT", "JOURNAL_CORRECT", "ACCOUNT",
                                 "TELE_470_08"};
    std::vector<std::optional<std::string>> row;
    for (auto _ : state) {
        for (int i = 0; i < probesPerIteration; ++i) {
            auto cursor = data.session->query(
                "SELECT COUNT(*) FROM user_tables WHERE table_name = '" + names[i % 5] + "'");
            cursor->fetch(row);
            benchmark::DoNotOptimize(row);
        }
    }
    state.SetItemsProcessed(state.iterations() * probesPerIteration);
    probesPerSecond =
        static_cast<double>(state.iterations() * probesPerIteration) /
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

BENCHMARK(BM_ColumnConversion)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableProbes)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    if (!timings.empty()) {
        std::vector<double> engine, raw, ratio;
        for (const auto& timing : timings) {
            engine.push_back(timing.engine);
            raw.push_back(timing.raw);
            ratio.push_back(timing.engine / timing.raw);
        }
        std::printf("column conversion of %d rows, median of %zu: engine %.3f s, raw SQLite "
                    "%.3f s, ratio %.2f (target at most 1.15)\n",
                    rowCount, timings.size(), median(engine), median(raw), median(ratio));
        const double bestEngine = *std::min_element(engine.begin(), engine.end());
        const double bestRaw = *std::min_element(raw.begin(), raw.end());
        std::printf("column conversion of %d rows, best of %zu: engine %.3f s, raw SQLite %.3f s, "
                    "ratio %.2f\n",
                    rowCount, timings.size(), bestEngine, bestRaw, bestEngine / bestRaw);
    }
    if (probesPerSecond > 0)
        std::printf("table probes: %.0f per second (target at least 20000)\n", probesPerSecond);
    benchmark::Shutdown();
    return 0;
}
