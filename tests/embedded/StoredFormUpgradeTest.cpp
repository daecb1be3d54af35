// A database file in the stored form of older versions converts once on open: its numbers, the
// errors its triggers raise, its trigger events and the catalogue of views.
#include "embedded/Database.h"
#include "embedded/ResultCursor.h"
#include "embedded/error/EngineError.h"
#include "platform/ProcessId.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace dbupdate::embedded {
namespace {

namespace fs = std::filesystem;

// Stands in for the engine's ora_raise, which the triggers name, so that they compile.
void refuse(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_error(context, "refused", -1);
}

// Runs `sql` on the file with SQLite itself, as older versions left it.
void rawExec(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_create_function_v2(db, "ora_raise", -1, SQLITE_UTF8, nullptr, refuse, nullptr, nullptr,
                               nullptr);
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

fs::path scratchFolder() {
    const fs::path directory =
        fs::temp_directory_path() / ("stored-form-" + std::to_string(platform::currentProcessId()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

std::string triggerText(const fs::path& file) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* read = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT group_concat(sql, ';') FROM sqlite_master WHERE type = 'trigger'",
                       -1, &read, nullptr);
    std::string text;
    if (sqlite3_step(read) == SQLITE_ROW && sqlite3_column_text(read, 0))
        text = reinterpret_cast<const char*>(sqlite3_column_text(read, 0));
    sqlite3_finalize(read);
    sqlite3_close(db);
    return text;
}

// A database file of the current form with the user APP, in a folder removed with it; each
// test turns a part of it back into what an older version stored.
struct ScratchFile {
    ScratchFile() {
        Database::create(file);
        Database::createUser(file, "APP", "app");
    }
    ~ScratchFile() { fs::remove_all(directory); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    std::unique_ptr<Session> logon() const { return Database::logon(file, "APP", "app"); }

    // Runs `statements` as APP, in one session, as the current version would.
    void define(const std::vector<std::string>& statements) const {
        auto session = logon();
        for (const std::string& statement : statements)
            session->execute(statement);
    }

    // Drops columns of the engine's catalogue that older versions did not have.
    void dropCatalogColumns(const std::string& table,
                            const std::vector<std::string>& columns) const {
        for (const std::string& column : columns)
            rawExec(file, "ALTER TABLE " + table + " DROP COLUMN " + column);
    }

    const fs::path directory = scratchFolder();
    const fs::path file = directory / "old.db";
};

TEST(StoredFormUpgrade, OlderDoublesReadBackAsStoredAndCompareExactly) {
    const ScratchFile scratch;
    scratch.define({"CREATE TABLE P(V FLOAT, CONSTRAINT PK_P PRIMARY KEY (V))",
                    "CREATE TABLE C(V FLOAT, CONSTRAINT FK_C FOREIGN KEY (V) REFERENCES P(V))"});
    // What an older version stored: whole numbers and 17-digit values as doubles, a parent
    // key referenced by a child row, and no mark of the exact form.
    rawExec(scratch.file, "INSERT INTO \"APP.P\" VALUES(2.0), (0.30000000000000004), (0.25);"
                          "INSERT INTO \"APP.C\" VALUES(0.30000000000000004);"
                          "DELETE FROM ora_meta WHERE name = 'number_form'");

    auto session = scratch.logon();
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
    ASSERT_EQ(sqlite3_open(scratch.file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* forms = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT group_concat(typeof(V), ',') FROM (SELECT V FROM \"APP.P\" "
                       "ORDER BY V), (SELECT value FROM ora_meta WHERE name = 'number_form')",
                       -1, &forms, nullptr);
    ASSERT_EQ(sqlite3_step(forms), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(forms, 0)), "real,integer,text");
    sqlite3_finalize(forms);
    sqlite3_close(db);
}

// Older versions' triggers failed with RAISE(ABORT, '<whole ORA- line>'); on open they become
// ora_raise calls, and their errors keep their kind and arguments.
TEST(StoredFormUpgrade, OlderTriggerRaisesBecomeTypedErrors) {
    const ScratchFile scratch;
    scratch.define({"CREATE TABLE P(ID NUMBER CONSTRAINT PK_P PRIMARY KEY, "
                    "N NUMBER CONSTRAINT CK_P CHECK (N > 0))",
                    "CREATE TABLE C(ID NUMBER CONSTRAINT \"FK 'C'\" REFERENCES P(ID))",
                    "INSERT INTO P VALUES(1, 1)", "INSERT INTO C VALUES(1)", "COMMIT"});
    const std::string current = triggerText(scratch.file);
    rawExec(scratch.file,
            "PRAGMA writable_schema = ON;"
            "UPDATE sqlite_master SET sql = replace(replace(replace(sql, "
            "'ora_raise(''ORA-02290'', ''APP.CK_P'')', "
            "'RAISE(ABORT, ''ORA-02290: check constraint (APP.CK_P) violated'')'), "
            "'ora_raise(''ORA-02291'', ''APP.FK ''''C'''''')', 'RAISE(ABORT, "
            "''ORA-02291: integrity constraint (APP.FK ''''C'''') violated - parent key "
            "not found'')'), "
            "'ora_raise(''ORA-02292'', ''APP.FK ''''C'''''')', 'RAISE(ABORT, "
            "''ORA-02292: integrity constraint (APP.FK ''''C'''') violated - child record "
            "found'')') "
            "WHERE type = 'trigger';"
            "PRAGMA writable_schema = OFF;"
            "DELETE FROM ora_meta WHERE name = 'error_form'");
    const std::string older = triggerText(scratch.file);
    ASSERT_NE(older, current);
    ASSERT_EQ(older.find("ora_raise"), std::string::npos) << older;

    struct Case {
        const char* statement;
        ErrorKind kind;
        const char* line;
    };
    const Case cases[] = {
        {"INSERT INTO P VALUES(2, 0)", ErrorKind::CheckViolated,
         "ORA-02290: check constraint (APP.CK_P) violated"},
        {"INSERT INTO C VALUES(3)", ErrorKind::ParentKeyNotFound,
         "ORA-02291: integrity constraint (APP.FK 'C') violated - parent key not found"},
        {"DELETE FROM P", ErrorKind::ChildRecordFound,
         "ORA-02292: integrity constraint (APP.FK 'C') violated - child record found"},
    };
    auto session = scratch.logon();
    for (const auto& c : cases) {
        try {
            session->execute(c.statement);
            ADD_FAILURE() << c.statement << " succeeded";
        } catch (const EngineError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.statement;
            EXPECT_STREQ(error.what(), c.line);
        }
    }
    session.reset();
    EXPECT_EQ(triggerText(scratch.file), current);
    // A second open finds the file current and leaves it as it is.
    scratch.logon().reset();
    EXPECT_EQ(triggerText(scratch.file), current);
}

// Older files had BEFORE INSERT triggers only and no column for a trigger's events: on open
// they gain it, and their triggers still number rows.
TEST(StoredFormUpgrade, OlderTriggerCatalogGainsTheEvents) {
    const ScratchFile scratch;
    scratch.define({"CREATE TABLE A(ID NUMBER, NOTE VARCHAR2(10))", "CREATE SEQUENCE S",
                    "CREATE TRIGGER A_ID BEFORE INSERT ON A FOR EACH ROW BEGIN SELECT "
                    "S.NEXTVAL INTO :NEW.ID FROM DUAL; END;"});
    scratch.dropCatalogColumns("ora_triggers", {"triggering_event"});

    auto session = scratch.logon();
    EXPECT_EQ(column(*session, "SELECT triggering_event FROM user_triggers"),
              std::vector<std::string>{"INSERT"});
    session->execute("INSERT INTO A(NOTE) VALUES('x')");
    session->execute("CREATE TRIGGER A_NOTE BEFORE UPDATE ON A FOR EACH ROW BEGIN :NEW.NOTE := "
                     "UPPER(:NEW.NOTE); END;");
    session->execute("UPDATE A SET NOTE = 'y'");
    EXPECT_EQ(column(*session, "SELECT id || note FROM a"), std::vector<std::string>{"1Y"});
    EXPECT_EQ(column(*session, "SELECT triggering_event FROM user_triggers ORDER BY 1"),
              (std::vector<std::string>{"INSERT", "UPDATE"}));
}

// Files from before views had no tables for them: opened, they can hold views.
TEST(StoredFormUpgrade, OlderCatalogGainsViews) {
    const ScratchFile scratch;
    scratch.define({"CREATE TABLE A(ID NUMBER)", "INSERT INTO A VALUES(1)", "COMMIT"});
    rawExec(scratch.file, "DROP TABLE ora_view_dependencies; DROP TABLE ora_view_columns; "
                          "DROP TABLE ora_views");

    auto session = scratch.logon();
    EXPECT_EQ(column(*session, "SELECT COUNT(*) FROM user_objects"), std::vector<std::string>{"1"});
    session->execute("CREATE VIEW V AS SELECT id FROM a");
    EXPECT_EQ(column(*session, "SELECT id FROM v"), std::vector<std::string>{"1"});
    session->execute("DROP TABLE A");
    EXPECT_EQ(column(*session, "SELECT status FROM user_objects WHERE object_name = 'V'"),
              std::vector<std::string>{"INVALID"});
}

// Files from before views listed their columns' types: on open the views' columns are listed
// without them, and take them when a change to a table they read binds them again.
TEST(StoredFormUpgrade, OlderViewColumnsGainTheirTypesWhenTheViewIsBoundAgain) {
    const ScratchFile scratch;
    scratch.define({"CREATE TABLE A(ID NUMBER(5))", "CREATE VIEW V AS SELECT id FROM a"});
    scratch.dropCatalogColumns("ora_view_columns",
                               {"data_type", "data_length", "data_precision", "data_scale",
                                "char_length", "char_used", "nullable"});

    auto session = scratch.logon();
    const std::string listed = "SELECT column_name || ':' || data_type || ':' || data_precision "
                               "FROM user_tab_columns WHERE table_name = 'V'";
    EXPECT_EQ(column(*session, listed), std::vector<std::string>{"ID::"});
    session->execute("ALTER TABLE A ADD (NOTE VARCHAR2(5))");
    EXPECT_EQ(column(*session, listed), std::vector<std::string>{"ID:NUMBER:5"});
}

// Older files kept no delete rule nor state of a constraint: on open they gain both, their
// constraints enabled and validated as they were, and their foreign keys NO ACTION.
TEST(StoredFormUpgrade, OlderConstraintCatalogGainsTheStates) {
    const ScratchFile scratch;
    scratch.define({"CREATE TABLE P(ID NUMBER PRIMARY KEY)",
                    "CREATE TABLE C(P_ID NUMBER CONSTRAINT FK_C REFERENCES P)"});
    scratch.dropCatalogColumns("ora_constraints", {"delete_rule", "status", "validated"});

    auto session = scratch.logon();
    EXPECT_EQ(column(*session, "SELECT constraint_type || delete_rule || status || validated "
                               "FROM user_constraints ORDER BY constraint_type"),
              (std::vector<std::string>{"P"
                                        "ENABLEDVALIDATED",
                                        "RNO ACTIONENABLEDVALIDATED"}));
    session->execute("ALTER TABLE C DISABLE CONSTRAINT FK_C");
    session->execute("INSERT INTO C VALUES(1)");
    EXPECT_EQ(column(*session, "SELECT status FROM user_constraints WHERE constraint_name = "
                               "'FK_C'"),
              std::vector<std::string>{"DISABLED"});
}

// The conversion on open writes; a file another connection is writing to is busy, not damaged.
TEST(StoredFormUpgrade, FileBeingWrittenElsewhereIsBusyAndConvertsOnceFree) {
    const ScratchFile scratch;
    rawExec(scratch.file, "DELETE FROM ora_meta WHERE name = 'error_form'");
    sqlite3* writer = nullptr;
    ASSERT_EQ(sqlite3_open(scratch.file.c_str(), &writer), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        scratch.logon();
        ADD_FAILURE() << "the logon converted a file another connection was writing";
    } catch (const EngineError& error) {
        EXPECT_EQ(error.kind(), ErrorKind::ResourceBusy) << error.what();
    }
    sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(writer);
    EXPECT_NO_THROW(scratch.logon().reset());
}

} // namespace
} // namespace dbupdate::embedded
