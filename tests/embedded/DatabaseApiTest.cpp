// Tests of the embedded database's C++ API beyond what the SQL case files cover.
#include "embedded/Database.h"
#include "embedded/EngineSession.h"
#include "embedded/ResultCursor.h"
#include "embedded/error/EngineError.h"
#include "embedded/error/ErrorTable.h"
#include "embedded/error/OracleError.h"
#include "embedded/error/OracleErrorsOnly.h"
#include "embedded/storage/SqliteDatabase.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace dbupdate::embedded {
namespace {

namespace fs = std::filesystem;

class DatabaseApi : public ::testing::Test {
protected:
    void SetUp() override {
        directory_ = fs::temp_directory_path() /
                     ("embedded-api-" + std::to_string(::getpid()) + "-" +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(directory_);
        fs::create_directories(directory_);
    }
    void TearDown() override { fs::remove_all(directory_); }

    fs::path path(const std::string& name) const { return directory_ / name; }

    fs::path database() {
        const fs::path file = path("test.db");
        Database::create(file);
        Database::createUser(file, "app", "app");
        return file;
    }

    fs::path directory_;
};

std::string errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const OracleError& error) {
        return error.what();
    }
    return "no error";
}

TEST(OracleErrorsOnly, OtherFailuresBecomeInternalErrorsWithTheirText) {
    EXPECT_EQ(errorOf([] { oracleErrorsOnly([]() -> int { throw std::out_of_range("stoul"); }); }),
              "ORA-00600: internal error code, arguments: [exception], [stoul]");
    EXPECT_EQ(errorOf([] { oracleErrorsOnly([] { throw 7; }); }),
              "ORA-00600: internal error code, arguments: [exception], [unknown]");
    EXPECT_EQ(errorOf([] { oracleErrorsOnly([] { throw OracleError("ORA-00942: x"); }); }),
              "ORA-00942: x");
}

// A session over a connection limited the way a full disk or a read-only file limits it.
TEST_F(DatabaseApi, FullDiskAndReadOnlyFileGetTheirOracleErrors) {
    const fs::path file = database();
    auto limited = [&](const std::string& pragma) {
        auto db = std::make_unique<SqliteDatabase>(file, false);
        EngineSession::configure(*db);
        sqlite3* handle = db->handle();
        auto session = std::make_unique<EngineSession>(std::move(db), "APP");
        EXPECT_EQ(sqlite3_exec(handle, pragma.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
        return session;
    };
    auto session = limited("PRAGMA query_only = ON");
    EXPECT_EQ(errorOf([&] { session->execute("CREATE TABLE T(A NVARCHAR2(2000))"); }),
              "ORA-16000: database or pluggable database open for read-only access");
    session.reset();

    Database::logon(file, "APP", "app")->execute("CREATE TABLE T(A NVARCHAR2(2000))");
    session = limited("PRAGMA max_page_count = " + std::to_string(fs::file_size(file) / 4096 + 2));
    const std::string row = "INSERT INTO T(A) VALUES('" + std::string(2000, 'x') + "')";
    std::string error;
    std::optional<ErrorKind> kind;
    for (int i = 0; i < 100 && error.empty(); ++i)
        try {
            session->execute(row);
        } catch (const EngineError& failure) {
            error = failure.what();
            kind = failure.kind();
        }
    EXPECT_EQ(kind, ErrorKind::DiskFull);
    EXPECT_EQ(error, "ORA-27072: File I/O error: no space left on device, the disk is full");
}

// The SQLite side of a table: each column's name and how many rows hold a value in it.
std::vector<std::string> storedColumns(const fs::path& file, const std::string& table) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::vector<std::string> names;
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &read, nullptr);
    sqlite3_bind_text(read, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    while (sqlite3_step(read) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(read, 0)));
    sqlite3_finalize(read);
    std::vector<std::string> columns;
    for (const std::string& name : names) {
        const std::string sql = "SELECT COUNT(\"" + name + "\") FROM \"" + table + "\"";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &read, nullptr);
        sqlite3_step(read);
        columns.push_back(name + ":" + std::to_string(sqlite3_column_int(read, 0)));
        sqlite3_finalize(read);
    }
    sqlite3_close(db);
    return columns;
}

// SET UNUSED changes only the dictionary, so that it costs the same whatever the rows; the
// values leave the file with DROP UNUSED COLUMNS.
TEST_F(DatabaseApi, SetUnusedKeepsTheValuesStoredUntilDropUnusedColumns) {
    const fs::path file = database();
    auto session = Database::logon(file, "APP", "app");
    session->execute("CREATE TABLE T(ID NUMBER, POWER NUMBER)");
    session->execute("INSERT INTO T VALUES(1, 10)");
    session->execute("ALTER TABLE T SET UNUSED (POWER)");
    session->execute("ALTER TABLE T ADD (POWER FLOAT(48))");
    session->execute("ALTER TABLE T SET UNUSED (POWER)");
    session->execute("INSERT INTO T VALUES(2)");
    session->execute("COMMIT");
    EXPECT_EQ(storedColumns(file, "APP.T"),
              (std::vector<std::string>{"ID:2", "unused 1 POWER:1", "unused 2 POWER:0"}));
    session->execute("ALTER TABLE T DROP UNUSED COLUMNS");
    EXPECT_EQ(storedColumns(file, "APP.T"), std::vector<std::string>{"ID:2"});
}

// A damaged page is the database's corrupt block, not an engine fault.
TEST_F(DatabaseApi, DamagedPageIsACorruptBlock) {
    const fs::path file = database();
    auto session = Database::logon(file, "APP", "app");
    session->execute("CREATE TABLE T(A NVARCHAR2(2000))");
    for (int i = 0; i < 20; ++i)
        session->execute("INSERT INTO T(A) VALUES('" + std::string(1500, 'x') + "')");
    // Garbage over the last pages, the table's last rows, which the open session has not read.
    session.reset();
    session = Database::logon(file, "APP", "app");
    const auto size = fs::file_size(file);
    std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
    for (std::uintmax_t at = size - 3 * 4096; at + 64 <= size; at += 512) {
        bytes.seekp(std::streamoff(at));
        bytes << std::string(64, '\x5a');
    }
    bytes.close();
    std::vector<std::optional<std::string>> row;
    EXPECT_EQ(errorOf([&] { session->query("SELECT COUNT(*), MAX(A) FROM T")->fetch(row); }),
              "ORA-01578: ORACLE data block corrupted: the database disk image is malformed");
}

// A file this user may read but not write is refused before anything is opened, so that no
// journal is made beside it with its mode. Checked as another user when the test runs as root,
// whom a file's mode does not stop.
TEST_F(DatabaseApi, FileThatCannotBeWrittenIsRefusedAndLeftAlone) {
    const fs::path file = database();
    // The folder takes the journals of anyone: only the file itself is read-only.
    fs::permissions(directory_, fs::perms::all);
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        try {
            Database::logon(file, "APP", "app");
            ::_exit(1);
        } catch (const EngineError& error) {
            ::_exit(error.kind() == ErrorKind::ReadOnlyDatabase ? 0 : 2);
        } catch (...) {
            ::_exit(2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: signed in, 2: another error, 3: no other user";
    for (const char* side : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(file.string() + side)) << side;
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

// Errors raised inside SQLite, by the engine's functions and triggers, reach the caller as
// EngineError with their kind and the server's line; so does a key SQLite alone refused.
TEST_F(DatabaseApi, ErrorsRaisedInsideSqliteKeepTheirKind) {
    auto session = Database::logon(database(), "app", "app");
    session->execute("CREATE TABLE P(ID NUMBER(2) CONSTRAINT PK_P PRIMARY KEY, "
                     "N NUMBER NOT NULL CONSTRAINT CK_P CHECK (N > 0))");
    session->execute("CREATE TABLE C(ID NUMBER CONSTRAINT FK_C REFERENCES P(ID))");
    session->execute("INSERT INTO P VALUES(1, 1)");
    session->execute("INSERT INTO P VALUES(2, 2)");
    session->execute("INSERT INTO C VALUES(1)");
    struct Case {
        const char* statement;
        ErrorKind kind;
        const char* line;
    };
    const Case cases[] = {
        {"INSERT INTO P VALUES(1, 5)", ErrorKind::UniqueViolated,
         "ORA-00001: unique constraint (APP.PK_P) violated"},
        {"UPDATE P SET ID = 1", ErrorKind::UniqueViolated,
         "ORA-00001: unique constraint (APP.PK_P) violated"},
        {"INSERT INTO P VALUES(3, 0)", ErrorKind::CheckViolated,
         "ORA-02290: check constraint (APP.CK_P) violated"},
        {"INSERT INTO C VALUES(9)", ErrorKind::ParentKeyNotFound,
         "ORA-02291: integrity constraint (APP.FK_C) violated - parent key not found"},
        {"DELETE FROM P", ErrorKind::ChildRecordFound,
         "ORA-02292: integrity constraint (APP.FK_C) violated - child record found"},
        {"INSERT INTO P(ID) VALUES(4)", ErrorKind::InsertNull,
         "ORA-01400: cannot insert NULL into (\"APP\".\"P\".\"N\")"},
        {"INSERT INTO P VALUES(100, 1)", ErrorKind::PrecisionExceeded, nullptr},
        {"UPDATE P SET N = N / 0", ErrorKind::DivisorZero, nullptr},
        {"SELECT (SELECT ID FROM P) FROM DUAL", ErrorKind::SubqueryRows, nullptr},
    };
    // A query runs as one, anything else as a statement.
    auto run = [&](const char* statement) {
        try {
            auto cursor = session->query(statement);
            std::vector<std::optional<std::string>> row;
            while (cursor->fetch(row)) {
            }
        } catch (const EngineError& error) {
            if (error.kind() != ErrorKind::NotAQuery)
                throw;
            session->execute(statement);
        }
    };
    for (const auto& c : cases) {
        try {
            run(c.statement);
            ADD_FAILURE() << c.statement << " succeeded";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.statement << ": " << error.what();
            if (c.line) {
                EXPECT_STREQ(error.what(), c.line);
            }
        }
    }
}

// A NUL byte is ordinary text to Oracle; SQLite reads statement text only up to one, so the
// literals written into the engine's own triggers must not hold it raw.
TEST_F(DatabaseApi, TextWithANulByteKeepsAllItsBytesInConstraintsAndDefaults) {
    using namespace std::string_literals;
    auto session = Database::logon(database(), "app", "app");
    session->execute("CREATE TABLE T(F VARCHAR2(5) DEFAULT 'd\0e' "
                     "CONSTRAINT CK_T CHECK (F IN ('Y', 'a\0b', 'd\0e')), G NUMBER)"s);
    session->execute("INSERT INTO T(F) VALUES('a\0b')"s);
    session->execute("INSERT INTO T(G) VALUES(1)");
    EXPECT_EQ(errorOf([&] { session->execute("INSERT INTO T(F) VALUES('a')"); }),
              "ORA-02290: check constraint (APP.CK_T) violated");
    EXPECT_EQ(errorOf([&] { session->execute("INSERT INTO T(F) VALUES('a\0c')"s); }),
              "ORA-02290: check constraint (APP.CK_T) violated");
    auto cursor = session->query("SELECT COUNT(*) FROM T WHERE F IN ('a\0b', 'd\0e')"s);
    std::vector<std::optional<std::string>> row;
    ASSERT_TRUE(cursor->fetch(row));
    EXPECT_EQ(row.at(0), "2");
}

TEST_F(DatabaseApi, CreateRefusesAnExistingFile) {
    Database::create(path("a.db"));
    EXPECT_EQ(errorOf([&] { Database::create(path("a.db")); }),
              "ORA-27038: created file already exists");
    std::ofstream(path("other.txt")) << "keep me";
    EXPECT_THROW(Database::create(path("other.txt")), OracleError);
    std::ifstream in(path("other.txt"));
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
}

TEST_F(DatabaseApi, IsDatabaseOnlyForEngineFiles) {
    Database::create(path("a.db"));
    EXPECT_TRUE(Database::isDatabase(path("a.db")));
    std::ofstream(path("random.bin")) << "not a database at all, just text";
    EXPECT_FALSE(Database::isDatabase(path("random.bin")));
    EXPECT_FALSE(Database::isDatabase(path("missing.db")));
    EXPECT_FALSE(Database::isDatabase(directory_));
    sqlite3* plain = nullptr;
    sqlite3_open(path("plain.sqlite").c_str(), &plain);
    sqlite3_exec(plain, "CREATE TABLE t(a)", nullptr, nullptr, nullptr);
    sqlite3_close(plain);
    EXPECT_FALSE(Database::isDatabase(path("plain.sqlite")));
    EXPECT_EQ(errorOf([&] { Database::logon(path("plain.sqlite"), "app", "app"); }),
              "ORA-27048: skgfifi: file header information is invalid");
}

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(DatabaseApi, EachReasonAFileCannotBeOpenedHasItsErrorAndTheFileStaysAsItWas) {
    const fs::path good = database();
    const std::string bytes = contentOf(good);
    auto writeFile = [&](const std::string& name, const std::string& content) {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    };
    fs::create_symlink(good, path("link.db"));
    std::string damaged = bytes;
    for (std::size_t i = 100; i < 4096; ++i)
        damaged[i] = static_cast<char>(i * 7);
    const struct {
        fs::path file;
        const char* error;
    } cases[] = {
        {path("missing.db"), "ORA-27037: unable to obtain file status"},
        {directory_, "ORA-27041: unable to open file"},
        {path("link.db"), "ORA-27041: unable to open file"},
        {writeFile("short.db", bytes.substr(0, 4096)),
         "ORA-27047: unable to read the header block of file"},
        {writeFile("header.db", bytes.substr(0, 50)),
         "ORA-27047: unable to read the header block of file"},
        {writeFile("damaged.db", damaged), "ORA-27047: unable to read the header block of file"},
        {writeFile("text.db", "not a database at all, just text"),
         "ORA-27048: skgfifi: file header information is invalid"},
    };
    for (const auto& each : cases) {
        const std::string before = fs::is_regular_file(each.file) ? contentOf(each.file) : "";
        EXPECT_EQ(errorOf([&] { Database::verify(each.file); }), each.error) << each.file;
        EXPECT_EQ(errorOf([&] { Database::logon(each.file, "APP", "app"); }), each.error)
            << each.file;
        if (fs::is_regular_file(each.file)) {
            EXPECT_EQ(contentOf(each.file), before) << each.file;
        }
        EXPECT_FALSE(fs::exists(each.file.string() + "-wal")) << each.file;
    }
    EXPECT_EQ(contentOf(good), bytes);
}

TEST_F(DatabaseApi, OversizedStatementIsRefusedBeforeItIsRead) {
    auto session = Database::logon(database(), "APP", "app");
    const std::string statement = "SELECT " + std::string(10 << 20, '1') + " FROM DUAL";
    EXPECT_EQ(errorOf([&] { session->execute(statement); }),
              "ORA-04031: unable to allocate 10485777 bytes of shared memory");
}

// Root writes into any folder, so only another user sees a read-only one.
TEST_F(DatabaseApi, DatabaseInAReadOnlyFolderIsNamedSo) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    const fs::path file = database();
    fs::permissions(directory_, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string error = errorOf([&] { Database::verify(file); });
    fs::permissions(directory_, fs::perms::owner_all);
    EXPECT_EQ(error, "ORA-27040: file create error, unable to create file");
}

// Killed at any moment, a creation leaves either no database or a whole one under the name.
TEST_F(DatabaseApi, KilledCreationLeavesNoStub) {
    for (int delayMicroseconds = 0; delayMicroseconds < 40000; delayMicroseconds += 2000) {
        const fs::path file = path("killed-" + std::to_string(delayMicroseconds) + ".db");
        const pid_t child = ::fork();
        if (child == 0) {
            Database::create(file);
            ::_exit(0);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayMicroseconds));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        if (fs::exists(file)) {
            EXPECT_TRUE(Database::isDatabase(file)) << file;
        } else {
            EXPECT_NO_THROW(Database::create(file)) << file;
        }
    }
}

TEST_F(DatabaseApi, CreateUserRefusesBadNamesTakenNamesAndEmptyPasswords) {
    const fs::path file = database();
    for (const char* name : {"", "1ABC", "A B", "A;DROP", "TABLE", "\"APP\"", "ÄPP",
                             "A_NAME_THAT_IS_LONGER_THAN_THIRTY"})
        EXPECT_EQ(errorOf([&] { Database::createUser(file, name, "pw"); }),
                  "ORA-01935: missing user or role name")
            << name;
    EXPECT_EQ(errorOf([&] { Database::createUser(file, "App", "other"); }),
              "ORA-01920: user name 'APP' conflicts with another user or role name");
    EXPECT_EQ(errorOf([&] { Database::createUser(file, "NEW", ""); }),
              "ORA-01005: null password given; logon denied");
    Database::createUser(file, "Second_1$", "pw");
    EXPECT_EQ(Database::logon(file, "second_1$", "pw")->user(), "SECOND_1$");
}

// The file holds password hashes: the database and every file SQLite adds are owner-only,
// whatever the umask.
// The stored decoy hash, read straight from the file; empty when there is none.
std::string storedDecoy(const fs::path& file) {
    sqlite3* db = nullptr;
    std::string value;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM ora_meta WHERE name = 'decoy_password_hash'", -1,
                           &row, nullptr);
        if (row && sqlite3_step(row) == SQLITE_ROW)
            value = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return value;
}

// Unknown users are checked against one stored decoy hash, not one made at every logon; a
// database made before the decoy was stored gets it on first need.
TEST_F(DatabaseApi, UnknownUsersAreCheckedAgainstOneStoredDecoy) {
    const fs::path file = database();
    const std::string decoy = storedDecoy(file);
    EXPECT_EQ(decoy.rfind("$argon2id$", 0), 0u) << decoy;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "DELETE FROM ora_meta WHERE name = 'decoy_password_hash'", nullptr, nullptr,
                 nullptr);
    sqlite3_close(db);
    EXPECT_THROW(Database::logon(file, "app", "wrong"), OracleError);
    EXPECT_EQ(storedDecoy(file), "") << "a known user needs no decoy";
    for (const char* unknown : {"nobody", "other"})
        EXPECT_EQ(errorOf([&] { Database::logon(file, unknown, "app"); }),
                  "ORA-01017: invalid username/password; logon denied");
    const std::string madeLater = storedDecoy(file);
    EXPECT_EQ(madeLater.rfind("$argon2id$", 0), 0u) << madeLater;
    EXPECT_NE(madeLater, decoy);
    EXPECT_THROW(Database::logon(file, "nobody", "x"), OracleError);
    EXPECT_EQ(storedDecoy(file), madeLater);
}

TEST_F(DatabaseApi, FilesAreReadableByTheOwnerOnly) {
    const mode_t previous = ::umask(0);
    const fs::path file = database();
    auto session = Database::logon(file, "app", "app");
    session->execute("CREATE TABLE T(A NUMBER(38))");
    session->execute("INSERT INTO T(A) VALUES(1)");
    ::umask(previous);
    std::set<std::string> seen;
    for (const auto& entry : fs::directory_iterator(directory_)) {
        struct stat status {};
        ASSERT_EQ(::stat(entry.path().c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u) << entry.path();
        seen.insert(entry.path().filename().string());
    }
    EXPECT_TRUE(seen.count("test.db-wal")) << "a write should leave the WAL while connected";
}

// Another process's writer, through SQLite itself: it holds the file's write lock from its
// start, and again from each begin(), until commit().
class RawWriter {
public:
    explicit RawWriter(const fs::path& file) {
        const int opened = sqlite3_open(file.c_str(), &db_);
        sqlite3_busy_timeout(db_, 5000);
        if (opened != SQLITE_OK || !begin()) {
            const std::string message = sqlite3_errmsg(db_);
            sqlite3_close(db_);
            throw std::runtime_error(message);
        }
    }
    ~RawWriter() { sqlite3_close(db_); }
    RawWriter(const RawWriter&) = delete;
    RawWriter& operator=(const RawWriter&) = delete;

    bool begin() {
        return sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    void commit() { sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

// A second connection waits for another connection's statement instead of failing.
TEST_F(DatabaseApi, SecondConnectionWaitsForTheWriter) {
    const fs::path file = database();
    auto session = Database::logon(file, "app", "app");
    session->setAutocommit(true);
    session->execute("CREATE TABLE T(A NUMBER(38))");

    RawWriter writer(file);
    const auto held = std::chrono::milliseconds(300);
    auto release = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(held);
        writer.commit();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NO_THROW(session->execute("INSERT INTO T(A) VALUES(1)"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, held);
    release.wait();

    auto reader = Database::logon(file, "app", "app");
    auto cursor = reader->query("SELECT COUNT(*) FROM t");
    std::vector<std::optional<std::string>> row;
    ASSERT_TRUE(cursor->fetch(row));
    EXPECT_EQ(row.at(0), "1");
}

// A session holds the catalogue's counters from one statement to the next: a definition of
// another session, or a failed one of its own, makes it read them again.
TEST_F(DatabaseApi, SessionsTakingTurnsAtDefinitionsNeverDrawANumberTwice) {
    const fs::path file = database();
    auto first = Database::logon(file, "app", "app");
    auto second = Database::logon(file, "app", "app");
    // Its key fails on the rows after it has drawn its name.
    first->execute("CREATE TABLE REPEATS(A NUMBER(38))");
    first->execute("INSERT INTO REPEATS VALUES(1)");
    first->execute("INSERT INTO REPEATS VALUES(1)");
    first->execute("COMMIT");
    int table = 0;
    for (Session* session : {first.get(), second.get(), second.get(), first.get()}) {
        const std::string n = std::to_string(++table);
        session->execute("CREATE TABLE T" + n +
                         "(A NUMBER(38) NOT NULL, B NUMBER(38) PRIMARY KEY)");
        if (table == 2) {
            const std::string error =
                errorOf([&] { session->execute("ALTER TABLE REPEATS ADD UNIQUE (A)"); });
            EXPECT_NE(error.find("ORA-02299"), std::string::npos) << error;
        }
    }
    auto cursor = first->query("SELECT COUNT(*), COUNT(DISTINCT OBJECT_ID) FROM USER_OBJECTS");
    std::vector<std::optional<std::string>> row;
    ASSERT_TRUE(cursor->fetch(row));
    EXPECT_EQ(row.at(0), "9");
    EXPECT_EQ(row.at(1), "9");
}

// A writer that commits and begins again after a short pause (as the chunked copy of a long
// step does) must not keep a waiting session out: it gets in during the pause.
TEST_F(DatabaseApi, WaitingWriterGetsInDuringAnotherWritersShortPause) {
    const fs::path file = database();
    auto session = Database::logon(file, "app", "app");
    session->setAutocommit(true);
    session->execute("CREATE TABLE T(A NUMBER(38))");

    RawWriter writer(file);
    auto chunks = std::async(std::launch::async, [&] {
        // Long enough for the waiting session to be past its first, quick retries.
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        writer.commit();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        writer.begin();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        writer.commit();
    });
    EXPECT_NO_THROW(session->execute("INSERT INTO T(A) VALUES(1)"));
    // Still inside the second transaction: the insert did not wait for it.
    const bool beforeSecondTransaction =
        chunks.wait_for(std::chrono::seconds(0)) == std::future_status::timeout;
    chunks.wait();
    EXPECT_TRUE(beforeSecondTransaction) << "the insert waited for the second transaction too";
}

// With autocommit, a statement that has returned is on disk: killing the process right after loses
// nothing.
TEST_F(DatabaseApi, ReturnedStatementSurvivesAKilledProcess) {
    const fs::path file = database();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto session = Database::logon(file, "app", "app");
        session->setAutocommit(true);
        session->execute("CREATE TABLE T(A NUMBER(38))");
        session->execute("INSERT INTO T(A) VALUES(42)");
        ::raise(SIGKILL);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    auto cursor = Database::logon(file, "app", "app")->query("SELECT a FROM t");
    std::vector<std::optional<std::string>> row;
    ASSERT_TRUE(cursor->fetch(row));
    EXPECT_EQ(row.at(0), "42");
}

std::vector<std::string> rest(ResultCursor& cursor) {
    std::vector<std::string> values;
    std::vector<std::optional<std::string>> row;
    while (cursor.fetch(row))
        values.push_back(row.at(0).value_or("NULL"));
    return values;
}

using Values = std::vector<std::string>;

// A cursor yields the rows of the moment it was opened, whatever its session does next,
// including opening the very same query again.
TEST_F(DatabaseApi, CursorKeepsItsRowsWhenTheSessionMovesOn) {
    auto session = Database::logon(database(), "app", "app");
    session->execute("CREATE TABLE T(A NUMBER(38))");
    for (const char* value : {"1", "2", "3"})
        session->execute(std::string("INSERT INTO T(A) VALUES(") + value + ")");

    auto first = session->query("SELECT a FROM t ORDER BY a");
    std::vector<std::optional<std::string>> row;
    ASSERT_TRUE(first->fetch(row));
    EXPECT_EQ(row.at(0), "1");
    session->execute("INSERT INTO T(A) VALUES(4)");
    EXPECT_EQ(rest(*first), (Values{"2", "3"}));

    auto again = session->query("SELECT a FROM t ORDER BY a");
    ASSERT_TRUE(again->fetch(row));
    auto same = session->query("SELECT a FROM t ORDER BY a");
    auto count = session->query("SELECT COUNT(*) FROM t");
    EXPECT_EQ(rest(*count), (Values{"4"}));
    EXPECT_EQ(rest(*same), (Values{"1", "2", "3", "4"}));
    EXPECT_EQ(rest(*again), (Values{"2", "3", "4"}));
}

// Rows and a later row's error both survive the session; the error comes at its row.
TEST_F(DatabaseApi, CursorKeepsItsRowsWhenTheSessionEndsFirst) {
    auto session = Database::logon(database(), "app", "app");
    session->execute("CREATE TABLE T(A NUMBER(38), B VARCHAR2(10))");
    session->execute("INSERT INTO T(A, B) VALUES(1, '10')");
    session->execute("INSERT INTO T(A, B) VALUES(2, '20')");
    session->execute("INSERT INTO T(A, B) VALUES(3, 'x')");
    auto whole = session->query("SELECT a FROM t ORDER BY a");
    // No ORDER BY: a sort would meet the bad row before the first fetch.
    auto failing = session->query("SELECT b + 1 FROM t");
    session.reset();

    EXPECT_EQ(rest(*whole), (Values{"1", "2", "3"}));
    std::vector<std::optional<std::string>> row;
    ASSERT_TRUE(failing->fetch(row));
    EXPECT_EQ(row.at(0), "11");
    ASSERT_TRUE(failing->fetch(row));
    EXPECT_EQ(row.at(0), "21");
    EXPECT_EQ(errorOf([&] { failing->fetch(row); }), "ORA-01722: invalid number");
    EXPECT_FALSE(failing->fetch(row));
}

// Once a cursor is closed or has run out, its read no longer pins the database: another
// connection writes, and even a checkpoint that waits for every reader gets through.
TEST_F(DatabaseApi, ClosedQueryLeavesTheDatabaseToOthers) {
    const fs::path file = database();
    auto session = Database::logon(file, "app", "app");
    session->execute("CREATE TABLE T(A NUMBER(38))");
    session->execute("INSERT INTO T(A) VALUES(1)");
    session->execute("INSERT INTO T(A) VALUES(2)");
    session->execute("COMMIT");

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    const auto checkpointBlocked = [&] {
        int blocked = -1;
        sqlite3_exec(
            other, "PRAGMA wal_checkpoint(TRUNCATE)",
            [](void* out, int, char** values, char**) {
                *static_cast<int*>(out) = std::stoi(values[0]);
                return 0;
            },
            &blocked, nullptr);
        return blocked;
    };
    std::vector<std::optional<std::string>> row;
    {
        auto cursor = session->query("SELECT a FROM t");
        ASSERT_TRUE(cursor->fetch(row));
        EXPECT_EQ(checkpointBlocked(), 1); // the open read holds its snapshot
    }
    EXPECT_EQ(checkpointBlocked(), 0);
    {
        auto writer = Database::logon(file, "app", "app");
        writer->execute("INSERT INTO T(A) VALUES(3)");
        writer->execute("COMMIT");
    }

    auto drained = session->query("SELECT a FROM t");
    EXPECT_EQ(rest(*drained), (Values{"1", "2", "3"}));
    EXPECT_EQ(checkpointBlocked(), 0); // run out, though not yet destroyed
    sqlite3_close(other);
}

TEST_F(DatabaseApi, QueryRefusesStatementsWithoutRows) {
    auto session = Database::logon(database(), "app", "app");
    EXPECT_EQ(errorOf([&] { session->query("CREATE TABLE T(A NUMBER(38))"); }),
              "ORA-24374: define not done before fetch or execute and fetch");
    EXPECT_EQ(errorOf([&] { session->query("SELECT * FROM T"); }),
              "ORA-00942: table or view does not exist");
    session->execute("SELECT * FROM DUAL");
}

TEST_F(DatabaseApi, ParseErrorsCarryTheirPosition) {
    auto session = Database::logon(database(), "app", "app");
    try {
        session->execute("SELECT * FROM DUAL WHERE 1 = ;");
        FAIL();
    } catch (const OracleError& error) {
        EXPECT_EQ(error.position(), 29u);
    }
}

// Each kind has one entry, every code has Oracle's form, and the texts with placeholders
// come out as the server writes them.
TEST(ErrorTable, OneWellFormedEntryPerKind) {
    std::set<ErrorKind> kinds;
    const std::regex code("ORA-[0-9]{5}");
    for (const auto& entry : errorTable()) {
        EXPECT_TRUE(kinds.insert(entry.kind).second) << entry.code;
        EXPECT_TRUE(std::regex_match(std::string(entry.code), code)) << entry.code;
    }
    const std::pair<std::string, std::string> lines[] = {
        {oracleMessage(ErrorKind::ConstraintNotFound),
         "ORA-02443: Cannot drop constraint  - nonexistent constraint"},
        {oracleMessage(ErrorKind::InvalidIdentifier, {"\"T\".\"COL\""}),
         "ORA-00904: \"T\".\"COL\": invalid identifier"},
        {oracleMessage(ErrorKind::InvalidIdentifier, {""}), "ORA-00904: : invalid identifier"},
        {oracleMessage(ErrorKind::ValueTooLarge, {"\"S\".\"T\".\"C\"", "61", "60"}),
         "ORA-12899: value too large for column \"S\".\"T\".\"C\" (actual: 61, maximum: 60)"},
        {oracleMessage(ErrorKind::InsertNull, {"\"S\".\"T\".\"C\""}),
         "ORA-01400: cannot insert NULL into (\"S\".\"T\".\"C\")"},
        {oracleMessage(ErrorKind::UniqueViolated, {"APP.PK_T"}),
         "ORA-00001: unique constraint (APP.PK_T) violated"},
    };
    for (const auto& [actual, expected] : lines)
        EXPECT_EQ(actual, expected);
}

// What a console's feedback counts: the rows the statement itself changed, not the catalogue's
// note of a table's first row nor a unique key's second attempt; nothing for a failed statement
// or one of another kind.
TEST(RowsChanged, CountsTheStatementsOwnRowsOnly) {
    auto session = Database::openPrivate("APP");
    session->execute("CREATE TABLE SOURCE (A NUMBER)");
    session->execute("INSERT INTO SOURCE VALUES (1)");
    EXPECT_EQ(session->rowsChanged(), 1);
    session->execute("INSERT INTO SOURCE SELECT A + 1 FROM SOURCE");
    session->execute("INSERT INTO SOURCE SELECT A + 2 FROM SOURCE");
    session->execute("CREATE TABLE T (A NUMBER PRIMARY KEY, B NUMBER)");
    EXPECT_EQ(session->rowsChanged(), 0);
    session->execute("INSERT INTO T SELECT A, 0 FROM SOURCE WHERE A <= 3");
    EXPECT_EQ(session->rowsChanged(), 3);
    session->execute("UPDATE T SET A = A + 1");
    EXPECT_EQ(session->rowsChanged(), 3);
    session->execute("UPDATE T SET B = 1 WHERE A > 10");
    EXPECT_EQ(session->rowsChanged(), 0);
    session->execute("DELETE FROM T WHERE A <= 3");
    EXPECT_EQ(session->rowsChanged(), 2);
    session->execute("INSERT INTO T VALUES (5, 0)");
    EXPECT_THROW(session->execute("INSERT INTO T VALUES (4, 0)"), OracleError);
    EXPECT_EQ(session->rowsChanged(), 0);
    session->execute("INSERT INTO T VALUES (6, 0)");
    session->execute("COMMIT");
    EXPECT_EQ(session->rowsChanged(), 0);
}

} // namespace
} // namespace dbupdate::embedded
