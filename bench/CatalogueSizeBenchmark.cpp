// DDL cost against the size of the catalogue: the engine's CREATE TABLE, CREATE INDEX and
// ALTER TABLE ADD next to raw SQLite running the same statements on the same number of
// unrelated tables (0 or 2,000, each with a key and an index), one transaction a statement,
// both in memory and both on a database file with the engine's settings (WAL, synchronous
// FULL), as users run it. SQLite cannot name the index of a key it declares with its table, so
// rawDdlNamedKey also shows the table created as the engine must create it: the table, then
// its key's named unique index, in one transaction. After ALTER TABLE SQLite re-reads its whole
// schema, the temporary one too, so rawDdlBesideEngineSchema runs the raw statements beside
// what an engine session keeps in SQLite's schema besides the user's tables: the catalogue's
// tables and the V$ views' temp tables (the dictionary views are no SQLite objects).
#include "embedded/Database.h"
#include "embedded/EngineSession.h"
#include "embedded/catalog/Catalog.h"
#include "embedded/catalog/DictionaryViews.h"
#include "embedded/error/OracleError.h"
#include "embedded/storage/SqliteDatabase.h"
#include "platform/ProcessId.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dbupdate::embedded::Database;
using dbupdate::embedded::Session;

enum Statement { CreateTable, CreateIndex, AlterTableAdd };

// The statement of `kind` on the k-th new table, in the engine's dialect or SQLite's.
std::string engineSql(int kind, int k) {
    const std::string table = "NEW" + std::to_string(k);
    switch (kind) {
    case CreateTable:
        return "CREATE TABLE " + table +
               "(ID NUMBER(38), NAME NVARCHAR2(50) NOT NULL, CONSTRAINT PK_" + table +
               " PRIMARY KEY (ID))";
    case CreateIndex:
        return "CREATE INDEX IX_" + table + " ON " + table + "(NAME)";
    default:
        return "ALTER TABLE " + table + " ADD (EXTRA NUMBER(38))";
    }
}

std::string rawSql(int kind, int k) {
    const std::string table = "NEW" + std::to_string(k);
    switch (kind) {
    case CreateTable:
        return "CREATE TABLE " + table +
               "(ID NUMERIC NOT NULL, NAME TEXT NOT NULL, PRIMARY KEY (ID))";
    case CreateIndex:
        return "CREATE INDEX IX_" + table + " ON " + table + "(NAME)";
    default:
        return "ALTER TABLE " + table + " ADD COLUMN EXTRA NUMERIC";
    }
}

std::string rawSqlNamedKey(int kind, int k) {
    if (kind != CreateTable)
        return rawSql(kind, k);
    const std::string table = "NEW" + std::to_string(k);
    return "BEGIN; CREATE TABLE " + table + "(ID NUMERIC NOT NULL, NAME TEXT NOT NULL); " +
           "CREATE UNIQUE INDEX PK_" + table + " ON " + table + "(ID); COMMIT";
}

void rawExec(sqlite3* db, const std::string& sql) {
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// Runs the statements a `kind` needs first on table k, untimed, then times `kind` itself.
template <typename Run>
void timeStatements(benchmark::State& state, Run run, std::string (*sql)(int, int)) {
    const int kind = static_cast<int>(state.range(0));
    int k = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++k;
        for (int before = CreateTable; before < kind; ++before)
            run(sql(before, k));
        state.ResumeTiming();
        run(sql(kind, k));
    }
}

void addUnrelatedTables(Session& session, std::int64_t tables) {
    session.setAutocommit(true);
    for (std::int64_t i = 0; i < tables; ++i) {
        const std::string n = std::to_string(i);
        session.execute("CREATE TABLE OTHER" + n + "(ID NUMBER(38), CODE NVARCHAR2(20), " +
                        "CONSTRAINT PK_OTHER" + n + " PRIMARY KEY (ID))");
        session.execute("CREATE INDEX IX_OTHER" + n + " ON OTHER" + n + "(CODE)");
    }
}

// An in-memory engine session beside `tables` unrelated tables, each with a key and an index.
std::unique_ptr<Session> engineBeside(std::int64_t tables) {
    auto session = Database::openPrivate("APP");
    addUnrelatedTables(*session, tables);
    return session;
}

void engineDdl(benchmark::State& state) {
    auto session = engineBeside(state.range(1));
    timeStatements(
        state, [&](const std::string& sql) { session->execute(sql); }, engineSql);
}

// A CREATE TABLE after an INSERT refused by a key, which wrote nothing to the catalogue: what
// a failed statement costs the definition that follows it, when the schema's names are read
// again after it or kept.
void engineDdlAfterFailedInsert(benchmark::State& state) {
    auto session = engineBeside(state.range(0));
    session->execute("CREATE TABLE KEYED(ID NUMBER(38) CONSTRAINT PK_KEYED PRIMARY KEY)");
    session->execute("INSERT INTO KEYED VALUES(1)");
    int k = 0;
    for (auto _ : state) {
        try {
            session->execute("INSERT INTO KEYED VALUES(NULL)");
        } catch (const dbupdate::embedded::OracleError&) {
        }
        session->execute(engineSql(CreateTable, ++k));
    }
}

// An INSERT that a unique key refuses, alone: what naming the violated key for ORA-00001 costs
// beside many unrelated tables.
void engineRefusedInsert(benchmark::State& state) {
    auto session = engineBeside(state.range(0));
    session->execute("CREATE TABLE KEYED(ID NUMBER(38) CONSTRAINT PK_KEYED PRIMARY KEY, "
                     "CODE NVARCHAR2(20) CONSTRAINT UQ_KEYED UNIQUE)");
    session->execute("INSERT INTO KEYED VALUES(1, 'a')");
    for (auto _ : state) {
        try {
            session->execute("INSERT INTO KEYED VALUES(2, 'a')");
            state.SkipWithError("the duplicate was not refused");
            break;
        } catch (const dbupdate::embedded::OracleError&) {
        }
    }
}

// The upgrade's column probe, one table after another, as its steps send it: what reading a
// dictionary view costs.
void engineDictionaryProbe(benchmark::State& state) {
    const std::int64_t tables = state.range(0);
    auto session = engineBeside(tables);
    std::vector<std::optional<std::string>> row;
    std::int64_t k = 0;
    for (auto _ : state) {
        const std::string table = "OTHER" + std::to_string(tables ? k++ % tables : 0);
        auto cursor = session->query("SELECT * FROM USER_TAB_COLUMNS WHERE TABLE_NAME = '" + table +
                                     "' AND COLUMN_NAME = 'CODE'");
        while (cursor->fetch(row))
            benchmark::DoNotOptimize(row);
    }
}

// A session's opening on a new in-memory database: its catalogue and what the session adds.
void engineSessionOpening(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Database::openPrivate("APP"));
}

void rawDdlOn(benchmark::State& state, sqlite3* db, std::string (*sql)(int, int)) {
    rawExec(db, "BEGIN");
    for (int i = 0; i < state.range(1); ++i) {
        const std::string n = std::to_string(i);
        rawExec(db,
                "CREATE TABLE OTHER" + n + "(ID NUMERIC NOT NULL, CODE TEXT, PRIMARY KEY (ID))");
        rawExec(db, "CREATE INDEX IX_OTHER" + n + " ON OTHER" + n + "(CODE)");
    }
    rawExec(db, "COMMIT");
    timeStatements(
        state, [&](const std::string& text) { rawExec(db, text); }, sql);
}

// Raw SQLite at `path` (in memory or a file), `settings` run first when given.
void rawDdlAt(benchmark::State& state, const std::string& path, const char* settings,
              std::string (*sql)(int, int)) {
    sqlite3* opened = nullptr;
    const int rc = sqlite3_open(path.c_str(), &opened);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(opened, sqlite3_close);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot open an SQLite database at " + path);
    if (settings)
        rawExec(db.get(), settings);
    rawDdlOn(state, db.get(), sql);
}

void rawDdlWith(benchmark::State& state, std::string (*sql)(int, int)) {
    rawDdlAt(state, ":memory:", nullptr, sql);
}

void rawDdl(benchmark::State& state) {
    rawDdlWith(state, rawSql);
}

void rawDdlNamedKey(benchmark::State& state) {
    rawDdlWith(state, rawSqlNamedKey);
}

void rawDdlBesideEngineSchema(benchmark::State& state) {
    using namespace dbupdate::embedded;
    SqliteDatabase db(":memory:", true);
    Catalog::createSchema(db);
    db.exec(DictionaryViews::sessionTablesSql());
    rawDdlOn(state, db.handle(), rawSql);
}

// A folder of its own under the system's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(fs::temp_directory_path() /
                ("dbupdate-bench-catalogue-" +
                 std::to_string(dbupdate::platform::currentProcessId()) + "-" +
                 std::to_string(++made_))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path file(const std::string& name) const { return path_ / name; }

private:
    static inline int made_ = 0;
    fs::path path_;
};

// The engine on a new database file, as a user signs in to it. The unrelated tables go in
// first through a session that does not wait for the disk: filling is not what is measured.
void engineDdlOnFile(benchmark::State& state) {
    using namespace dbupdate::embedded;
    ScratchFolder folder;
    const fs::path file = folder.file("engine.db");
    Database::create(file);
    Database::createUser(file, "APP", "app");
    {
        auto db = std::make_unique<SqliteDatabase>(file, false);
        EngineSession::configure(*db);
        db->exec("PRAGMA synchronous = OFF");
        EngineSession filling(std::move(db), "APP");
        addUnrelatedTables(filling, state.range(1));
    }
    auto session = Database::logon(file, "APP", "app");
    session->setAutocommit(true);
    timeStatements(
        state, [&](const std::string& sql) { session->execute(sql); }, engineSql);
}

// Raw SQLite on a file with the engine's settings.
void rawDdlOnFileWith(benchmark::State& state, std::string (*sql)(int, int)) {
    ScratchFolder folder;
    rawDdlAt(state, folder.file("raw.db").string(),
             "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", sql);
}

void rawDdlOnFile(benchmark::State& state) {
    rawDdlOnFileWith(state, rawSql);
}

void rawDdlNamedKeyOnFile(benchmark::State& state) {
    rawDdlOnFileWith(state, rawSqlNamedKey);
}

void sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgNames({"statement", "unrelated_tables"});
    for (int kind : {CreateTable, CreateIndex, AlterTableAdd})
        for (int tables : {0, 2000})
            benchmark->Args({kind, tables});
    benchmark->Unit(benchmark::kMillisecond)->Iterations(200);
}

BENCHMARK(engineDdl)->Apply(sizes);
BENCHMARK(rawDdl)->Apply(sizes);
BENCHMARK(rawDdlNamedKey)->Apply(sizes);
BENCHMARK(rawDdlBesideEngineSchema)->Apply(sizes);
BENCHMARK(engineDdlOnFile)->Apply(sizes);
BENCHMARK(rawDdlOnFile)->Apply(sizes);
BENCHMARK(rawDdlNamedKeyOnFile)->Apply(sizes);
BENCHMARK(engineDdlAfterFailedInsert)
    ->ArgName("unrelated_tables")
    ->Arg(0)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
BENCHMARK(engineRefusedInsert)
    ->ArgName("unrelated_tables")
    ->Arg(0)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(engineDictionaryProbe)
    ->ArgName("unrelated_tables")
    ->Arg(0)
    ->Arg(2000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(engineSessionOpening)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
