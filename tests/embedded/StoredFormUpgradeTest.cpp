// A database file whose numbers are in the form of older versions converts once on open.
#include "embedded/Database.h"
#include "embedded/ResultCursor.h"
#include "platform/ProcessId.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace dbupdate::embedded {
namespace {

namespace fs = std::filesystem;

// Runs `sql` on the file with SQLite itself, as older versions left it.
void rawExec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
    const std::string message = error ? error : "";
    sqlite3_free(error);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << message;
}

std::vector<std::string> column(Session& session, const std::string& sql) {
    auto cursor = session.query(sql);
    std::vector<std::string> values;
    std::vector<std::optional<std::string>> row;
    while (cursor->fetch(row))
        values.push_back(row[0].value_or("NULL"));
    return values;
}

TEST(StoredFormUpgrade, OlderDoublesReadBackAsStoredAndCompareExactly) {
    const fs::path directory =
        fs::temp_directory_path() / ("stored-form-" + std::to_string(platform::currentProcessId()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    const fs::path file = directory / "old.db";
    Database::create(file);
    Database::createUser(file, "APP", "app");
    {
        auto session = Database::logon(file, "APP", "app");
        session->execute("CREATE TABLE P(V FLOAT, CONSTRAINT PK_P PRIMARY KEY (V))");
        session->execute(
            "CREATE TABLE C(V FLOAT, CONSTRAINT FK_C FOREIGN KEY (V) REFERENCES P(V))");
    }
    // What an older version stored: whole numbers and 17-digit values as doubles, a parent
    // key referenced by a child row, and no mark of the exact form.
    rawExec(file, "INSERT INTO \"APP.P\" VALUES(2.0), (0.30000000000000004), (0.25);"
                  "INSERT INTO \"APP.C\" VALUES(0.30000000000000004);"
                  "DELETE FROM ora_meta WHERE name = 'number_form'");

    auto session = Database::logon(file, "APP", "app");
    EXPECT_EQ(column(*session, "SELECT v FROM p ORDER BY v"),
              (std::vector<std::string>{"0.25", "0.30000000000000004", "2"}));
    EXPECT_EQ(column(*session, "SELECT COUNT(*) FROM c WHERE v = 0.30000000000000004"),
              std::vector<std::string>{"1"});
    EXPECT_EQ(column(*session, "SELECT COUNT(*) FROM p WHERE v = 2"),
              std::vector<std::string>{"1"});
    // The child's key still finds its parent, and the parent still guards its child.
    session->execute("INSERT INTO C(V) VALUES(0.30000000000000004)");
    EXPECT_THROW(session->execute("DELETE FROM p WHERE v > 0.3"), std::exception);
    session.reset();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* forms = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT group_concat(typeof(V), ',') FROM (SELECT V FROM \"APP.P\" "
                       "ORDER BY V), (SELECT value FROM ora_meta WHERE name = 'number_form')",
                       -1, &forms, nullptr);
    ASSERT_EQ(sqlite3_step(forms), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(forms, 0)), "real,integer,text");
    sqlite3_finalize(forms);
    sqlite3_close(db);
    fs::remove_all(directory);
}

} // namespace
} // namespace dbupdate::embedded
