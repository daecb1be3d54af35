// Query shapes through the embedded engine next to the same query on raw SQLite over the same
// rows: a 30-table join of 10-row tables in a shuffled FROM order, and joins, aggregates,
// correlated subqueries, set operators, a view over a join and ROWNUM before an aggregate over a
// table of 10 to 1,000,000 rows.
#include "embedded/Database.h"
#include "platform/ProcessId.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using dbupdate::embedded::Database;
using dbupdate::embedded::Session;

constexpr int joinedTables = 30;
constexpr int rowsPerJoinedTable = 10;
constexpr int units = 100;
constexpr int accounts = 10;

void check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void exec(sqlite3* db, const std::string& sql) {
    check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db);
}

// Runs `sql` on raw SQLite and reads every field, as the engine's cursor does.
std::size_t rawRows(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr), db);
    std::size_t rows = 0;
    int rc = 0;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(statement); ++i)
            benchmark::DoNotOptimize(sqlite3_column_text(statement, i));
        ++rows;
    }
    sqlite3_finalize(statement);
    check(rc, db);
    return rows;
}

std::size_t engineRows(Session& session, const std::string& sql) {
    auto cursor = session.query(sql);
    std::vector<std::optional<std::string>> row;
    std::size_t rows = 0;
    while (cursor->fetch(row))
        ++rows;
    return rows;
}

template <class Step> double timed(Step step) {
    const auto start = std::chrono::steady_clock::now();
    step();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// An engine database and a raw SQLite one, in a folder removed with them.
struct Databases {
    fs::path directory;
    fs::path engineFile;
    std::unique_ptr<Session> session;
    sqlite3* raw = nullptr;

    explicit Databases(const std::string& name) {
        directory =
            fs::temp_directory_path() /
            ("bench-" + name + "-" + std::to_string(dbupdate::platform::currentProcessId()));
        fs::remove_all(directory);
        fs::create_directories(directory);
        engineFile = directory / "engine.db";
        Database::create(engineFile);
        Database::createUser(engineFile, "APP", "app");
        session = Database::logon(engineFile, "APP", "app");
        session->setAutocommit(true);
        check(sqlite3_open((directory / "raw.db").c_str(), &raw), raw);
    }
    Databases(const Databases&) = delete;
    Databases& operator=(const Databases&) = delete;

    // Fills the engine's tables straight through SQLite: loading is not what is measured.
    template <class Fill> void fillEngineTables(Fill fill) {
        sqlite3* direct = nullptr;
        check(sqlite3_open(engineFile.c_str(), &direct), direct);
        sqlite3_busy_timeout(direct, 10000);
        fill(direct);
        sqlite3_close(direct);
    }

    ~Databases() {
        session.reset();
        sqlite3_close(raw);
        fs::remove_all(directory);
    }
};

// Inserts rows of integers into `table`, in one transaction: `value(row, column)`.
template <class Value>
void insertRows(sqlite3* db, const std::string& table, int columns, long long rows, Value value) {
    exec(db, "BEGIN");
    std::string marks;
    for (int c = 1; c <= columns; ++c)
        marks += (c > 1 ? ", ?" : "?") + std::to_string(c);
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(db, ("INSERT INTO " + table + " VALUES(" + marks + ")").c_str(), -1,
                             &insert, nullptr),
          db);
    for (long long row = 0; row < rows; ++row) {
        for (int c = 0; c < columns; ++c)
            sqlite3_bind_int64(insert, c + 1, value(row, c));
        check(sqlite3_step(insert), db);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "COMMIT");
}

// The SQLite name of the engine's table APP.name.
std::string engineTable(const std::string& name) {
    return "\"APP." + name + "\"";
}

struct Timing {
    std::string shape;
    double engine;
    double raw;
};
std::vector<Timing> timings;

// Times `sql` on both, engine first then raw SQLite, so that both meet the same load; both
// must return the same number of rows.
void compare(benchmark::State& state, Databases& data, const std::string& shape,
             const std::string& engineSql, const std::string& rawSql) {
    for (auto _ : state) {
        std::size_t engineCount = 0;
        std::size_t rawCount = 0;
        Timing timing{shape, 0, 0};
        timing.engine = timed([&] { engineCount = engineRows(*data.session, engineSql); });
        timing.raw = timed([&] { rawCount = rawRows(data.raw, rawSql); });
        if (engineCount != rawCount) {
            state.SkipWithError("the engine and raw SQLite returned different row counts");
            return;
        }
        state.SetIterationTime(timing.engine);
        state.counters["raw_sqlite_s"] = timing.raw;
        state.counters["ratio"] = timing.engine / timing.raw;
        timings.push_back(timing);
    }
}

// T1 … T30 of 10 rows (A, B) each; the query joins each table to the next by A = B, written
// with the tables and the conditions in shuffled order.
struct ChainJoin {
    Databases data{"join-chain"};
    std::string sql;

    ChainJoin() {
        for (int t = 1; t <= joinedTables; ++t) {
            const std::string name = "T" + std::to_string(t);
            data.session->execute("CREATE TABLE " + name + "(A NUMBER(38), B NUMBER(38))");
            exec(data.raw, "CREATE TABLE " + name + "(A INTEGER, B INTEGER)");
            auto value = [](long long row, int) { return row + 1; };
            data.fillEngineTables([&](sqlite3* db) {
                insertRows(db, engineTable(name), 2, rowsPerJoinedTable, value);
            });
            insertRows(data.raw, name, 2, rowsPerJoinedTable, value);
        }
        std::mt19937 random(20240131);
        std::vector<int> order(joinedTables);
        std::iota(order.begin(), order.end(), 1);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<std::string> conditions;
        for (int t = 1; t < joinedTables; ++t)
            conditions.push_back("T" + std::to_string(t) + ".A = T" + std::to_string(t + 1) + ".B");
        std::shuffle(conditions.begin(), conditions.end(), random);
        std::string from;
        for (int t : order)
            from += (from.empty() ? "" : ", ") + ("T" + std::to_string(t));
        std::string where;
        for (const auto& condition : conditions)
            where += (where.empty() ? "" : " AND ") + condition;
        sql =
            "SELECT T1.A, T" + std::to_string(joinedTables) + ".B FROM " + from + " WHERE " + where;
    }
};

void BM_ChainJoin30(benchmark::State& state) {
    static ChainJoin join;
    compare(state, join.data, "30-table join, 10 rows each", join.sql, join.sql);
}

// FACT(UNIT_ID, ACCOUNT_ID, VAL) of n rows over UNIT(UNIT_ID, GRP) and ACCOUNT(ACCOUNT_ID,
// KIND), with their primary keys.
struct FactTables {
    Databases data;

    explicit FactTables(long long rows) : data("facts-" + std::to_string(rows)) {
        data.session->execute("CREATE TABLE UNIT(UNIT_ID NUMBER(38) PRIMARY KEY, GRP NUMBER(38))");
        data.session->execute(
            "CREATE TABLE ACCOUNT(ACCOUNT_ID NUMBER(38) PRIMARY KEY, KIND NUMBER(38))");
        data.session->execute(
            "CREATE TABLE FACT(UNIT_ID NUMBER(38), ACCOUNT_ID NUMBER(38), VAL NUMBER(38))");
        exec(data.raw, "CREATE TABLE UNIT(UNIT_ID INTEGER PRIMARY KEY, GRP INTEGER)");
        exec(data.raw, "CREATE TABLE ACCOUNT(ACCOUNT_ID INTEGER PRIMARY KEY, KIND INTEGER)");
        exec(data.raw, "CREATE TABLE FACT(UNIT_ID INTEGER, ACCOUNT_ID INTEGER, VAL INTEGER)");
        auto unit = [](long long row, int column) { return column == 0 ? row + 1 : row % 7; };
        auto account = [](long long row, int column) { return column == 0 ? row + 1 : row % 2; };
        auto fact = [](long long row, int column) {
            return column == 0 ? 1 + row % units : column == 1 ? 1 + row / units % accounts : row;
        };
        auto fill = [&](sqlite3* db, auto tableName) {
            insertRows(db, tableName("UNIT"), 2, units, unit);
            insertRows(db, tableName("ACCOUNT"), 2, accounts, account);
            insertRows(db, tableName("FACT"), 3, rows, fact);
        };
        data.fillEngineTables([&](sqlite3* db) { fill(db, engineTable); });
        fill(data.raw, [](const std::string& name) { return name; });
        const std::string view = "CREATE VIEW FACT_KIND AS SELECT F.UNIT_ID, F.VAL, A.KIND FROM "
                                 "FACT F JOIN ACCOUNT A ON A.ACCOUNT_ID = F.ACCOUNT_ID";
        data.session->execute(view);
        exec(data.raw, view);
    }
};

FactTables& factTables(long long rows) {
    static std::map<long long, std::unique_ptr<FactTables>> tables;
    auto& entry = tables[rows];
    if (!entry)
        entry = std::make_unique<FactTables>(rows);
    return *entry;
}

// A query over the fact tables, timed at each size; "HALF" in its text stands for half the
// rows of FACT.
struct FactShape {
    const char* benchmark;
    const char* caption;
    std::string engineSql;
    std::string rawSql; // raw SQLite's spelling, where it differs
};

const FactShape factShapes[] = {
    {"BM_JoinAggregate",
     "join and aggregate",
     "SELECT U.GRP, COUNT(*), SUM(F.VAL) FROM FACT F, UNIT U, ACCOUNT A WHERE F.UNIT_ID = "
     "U.UNIT_ID AND F.ACCOUNT_ID = A.ACCOUNT_ID AND A.KIND = 1 GROUP BY U.GRP ORDER BY U.GRP",
     {}},
    {"BM_CorrelatedExists",
     "correlated EXISTS",
     "SELECT U.UNIT_ID FROM UNIT U WHERE EXISTS (SELECT 1 FROM FACT F WHERE F.UNIT_ID = "
     "U.UNIT_ID AND F.VAL > 5) ORDER BY U.UNIT_ID",
     {}},
    {"BM_SetOperators", "UNION and MINUS",
     "SELECT UNIT_ID FROM FACT UNION SELECT ACCOUNT_ID FROM FACT MINUS SELECT UNIT_ID FROM UNIT "
     "WHERE GRP = 0",
     "SELECT UNIT_ID FROM FACT UNION SELECT ACCOUNT_ID FROM FACT EXCEPT SELECT UNIT_ID FROM UNIT "
     "WHERE GRP = 0"},
    {"BM_ViewOverJoin",
     "view over a join",
     "SELECT V.KIND, COUNT(*), SUM(V.VAL) FROM FACT_KIND V WHERE V.UNIT_ID > 10 GROUP BY V.KIND "
     "ORDER BY V.KIND",
     {}},
    // The first half of the joined rows counted.
    {"BM_RownumJoinAggregate", "ROWNUM over a join, aggregated",
     "SELECT COUNT(*), MAX(U.GRP) FROM FACT F, UNIT U WHERE F.UNIT_ID = U.UNIT_ID AND ROWNUM <= "
     "HALF",
     "SELECT COUNT(*), MAX(GRP) FROM (SELECT U.GRP FROM FACT F, UNIT U WHERE F.UNIT_ID = "
     "U.UNIT_ID LIMIT HALF)"},
};

std::string withRows(std::string sql, long long rows) {
    if (const auto half = sql.find("HALF"); half != std::string::npos)
        sql.replace(half, 4, std::to_string(rows / 2));
    return sql;
}

void BM_FactShape(benchmark::State& state, const FactShape& shape) {
    const long long rows = state.range(0);
    compare(state, factTables(rows).data,
            std::string(shape.caption) + ", " + std::to_string(rows) + " rows",
            withRows(shape.engineSql, rows),
            withRows(shape.rawSql.empty() ? shape.engineSql : shape.rawSql, rows));
}

BENCHMARK(BM_ChainJoin30)
    ->Iterations(1)
    ->Repetitions(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void registerFactShapes() {
    for (const FactShape& shape : factShapes)
        benchmark::RegisterBenchmark(shape.benchmark, BM_FactShape, shape)
            ->Arg(10)
            ->Arg(1'000)
            ->Arg(1'000'000)
            ->Iterations(1)
            ->Repetitions(3)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    registerFactShapes();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    std::vector<std::string> shapes;
    for (const auto& timing : timings)
        if (std::find(shapes.begin(), shapes.end(), timing.shape) == shapes.end())
            shapes.push_back(timing.shape);
    for (const auto& shape : shapes) {
        std::vector<double> engine, raw, ratio;
        for (const auto& timing : timings)
            if (timing.shape == shape) {
                engine.push_back(timing.engine);
                raw.push_back(timing.raw);
                ratio.push_back(timing.engine / timing.raw);
            }
        std::printf("%s, median of %zu: engine %.4f s, raw SQLite %.4f s, ratio %.2f (target at "
                    "most 3)\n",
                    shape.c_str(), engine.size(), median(engine), median(raw), median(ratio));
    }
    benchmark::Shutdown();
    return 0;
}
