// The interactive console's pieces: SET, the column layout, feedback lines, DESCRIBE's types,
// the history's password rule, and the console loop over a scripted terminal.
#include "sql/InteractiveConsole.h"

#include "embedded/Database.h"
#include "sql/CommandError.h"
#include "sql/ConsoleOutput.h"
#include "sql/ConsoleSettings.h"
#include "sql/LineEditor.h"
#include "sql/ResultTable.h"
#include "sql/StatementFeedback.h"
#include "sql/TableDescription.h"

#include <QTemporaryDir>
#include <deque>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

using namespace dbupdate::sql;

TEST(ConsoleSettings, SetChangesOnlyWhatItNames) {
    ConsoleSettings settings;
    settings.set("FEEDBACK OFF");
    EXPECT_EQ(settings.feedback, 0);
    settings.set("feed 6");
    EXPECT_EQ(settings.feedback, 6);
    settings.set("HEA off");
    EXPECT_FALSE(settings.heading);
    settings.set("lin 120");
    EXPECT_EQ(settings.lineSize, 120);
    settings.set("NULL '(none) '");
    EXPECT_EQ(settings.nullText, "(none) ");
    settings.set("timing ON");
    EXPECT_TRUE(settings.timing);
    settings.set("null");
    EXPECT_EQ(settings.nullText, "");
}

TEST(ConsoleSettings, WrongNamesAndValuesChangeNothing) {
    for (const char* arguments :
         {"", "PAGESIZE 10", "FEEDBACK maybe", "FEEDBACK -1", "HEADING 1", "LINESIZE 0",
          "LINESIZE 32768", "LINESIZE 10x", "TIMING", "FE ON"}) {
        ConsoleSettings settings;
        EXPECT_THROW(settings.set(arguments), CommandError) << arguments;
        EXPECT_EQ(settings.feedback, 1) << arguments;
        EXPECT_EQ(settings.lineSize, 80) << arguments;
        EXPECT_TRUE(settings.heading) << arguments;
        EXPECT_FALSE(settings.timing) << arguments;
    }
}

TEST(ResultTable, AlignsNumbersRightAndTextLeftSizedToTheData) {
    ConsoleSettings settings;
    settings.nullText = "-";
    const std::string out =
        layOutRows({"ID", "NAME", "N"},
                   {{"1", "один", std::nullopt}, {"-12.5", std::nullopt, "3E+2"}}, settings);
    EXPECT_EQ(out, "   ID NAME    N\n"
                   "----- ---- ----\n"
                   "    1 один    -\n"
                   "-12.5 -    3E+2\n");
}

TEST(ResultTable, WrapsAWideRowBetweenColumnsAndDropsHeadingsWhenOff) {
    ConsoleSettings settings;
    settings.lineSize = 9;
    settings.heading = false;
    EXPECT_EQ(layOutRows({"A", "B", "C"}, {{"aaaa", "bbbb", "cccccccccccc"}}, settings),
              "aaaa bbbb\ncccccccccccc\n");
}

TEST(StatementFeedback, TellsWhatTheStatementDid) {
    struct Case {
        const char* statement;
        std::int64_t rows;
        int threshold;
        std::optional<std::string> feedback;
    };
    const Case cases[] = {
        {"INSERT INTO t VALUES (1)", 1, 1, "1 row created."},
        {"insert into t select * from u", 3, 1, "3 rows created."},
        {"UPDATE t SET a = 1", 0, 1, "0 rows updated."},
        {"/* why */ DELETE FROM t", 2, 1, "2 rows deleted."},
        {"DELETE FROM t", 2, 5, std::nullopt},
        {"DELETE FROM t", 2, 0, std::nullopt},
        {"CREATE TABLE t (a NUMBER)", 0, 1, "Table created."},
        {"CREATE OR REPLACE TRIGGER x BEFORE INSERT ON t", 0, 1, "Trigger created."},
        {"CREATE UNIQUE INDEX i ON t (a)", 0, 1, "Index created."},
        {"ALTER TABLE t ADD b NUMBER", 0, 1, "Table altered."},
        {"DROP SEQUENCE s", 0, 1, "Sequence dropped."},
        {"TRUNCATE TABLE t", 0, 1, "Table truncated."},
        {"COMMIT", 0, 1, "Commit complete."},
        {"ROLLBACK TO SAVEPOINT a", 0, 1, "Rollback complete."},
        {"ALTER SESSION SET TIME_ZONE = 'UTC'", 0, 1, "Session altered."},
        {"CREATE TABLE t (a NUMBER)", 0, 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(statementFeedback(c.statement, c.rows, c.threshold), c.feedback) << c.statement;
    EXPECT_EQ(queryFeedback(0, 1), "no rows selected");
    EXPECT_EQ(queryFeedback(1, 1), "1 row selected.");
    EXPECT_EQ(queryFeedback(3, 6), std::nullopt);
}

TEST(TableDescription, TypesReadAsOracleConsolesPrintThem) {
    EXPECT_EQ(describedType("NUMBER", "22", "", "", "0", ""), "NUMBER");
    EXPECT_EQ(describedType("NUMBER", "22", "", "0", "0", ""), "NUMBER(38)");
    EXPECT_EQ(describedType("NUMBER", "22", "10", "0", "0", ""), "NUMBER(10)");
    EXPECT_EQ(describedType("NUMBER", "22", "8", "2", "0", ""), "NUMBER(8,2)");
    EXPECT_EQ(describedType("FLOAT", "22", "126", "", "0", ""), "FLOAT(126)");
    EXPECT_EQ(describedType("VARCHAR2", "80", "", "", "20", "C"), "VARCHAR2(20 CHAR)");
    EXPECT_EQ(describedType("VARCHAR2", "20", "", "", "20", "B"), "VARCHAR2(20)");
    EXPECT_EQ(describedType("NVARCHAR2", "100", "", "", "50", "C"), "NVARCHAR2(50)");
    EXPECT_EQ(describedType("DATE", "7", "", "", "0", ""), "DATE");
}

TEST(LineEditor, NoHistoryKeepsAStatementThatMaySetAPassword) {
    EXPECT_TRUE(LineEditor::holdsPassword("CREATE USER a IDENTIFIED BY x"));
    EXPECT_TRUE(LineEditor::holdsPassword("alter user a\nidentified /* */ by x"));
    EXPECT_FALSE(LineEditor::holdsPassword("SELECT identified_by FROM t"));
    EXPECT_FALSE(LineEditor::holdsPassword("SELECT * FROM t"));
}

// A terminal that types the given lines; "^C" stands for Ctrl-C.
class TypedLines : public LineSource {
public:
    explicit TypedLines(std::deque<std::string> lines) : lines_(std::move(lines)) {}
    Line read(const std::string& prompt) override {
        prompts += prompt;
        if (lines_.empty())
            return {};
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        if (line == "^C")
            return {Line::Kind::Abandoned, {}};
        return {Line::Kind::Text, std::move(line)};
    }
    std::string prompts;

private:
    std::deque<std::string> lines_;
};

class InteractiveSession : public testing::Test {
protected:
    std::string run(std::deque<std::string> lines, int expectedStatus = 0) {
        TypedLines terminal(std::move(lines));
        std::ostringstream screen;
        ConsoleOutput output(screen);
        InteractiveConsole console(*session_, output);
        EXPECT_EQ(console.run(terminal), expectedStatus);
        prompts_ = terminal.prompts;
        return screen.str();
    }
    std::unique_ptr<dbupdate::embedded::Session> session_ =
        dbupdate::embedded::Database::openPrivate("APP");
    std::string prompts_;
};

TEST_F(InteractiveSession, CtrlCAbandonsTheStatementAndContinuationPromptsCountLines) {
    const std::string screen =
        run({"SELECT 1 AS a", "FROM dual", "^C", "SELECT 2 AS b", "FROM dual;"});
    EXPECT_EQ(screen, "\nB\n-\n2\n\n1 row selected.\n\n");
    EXPECT_EQ(prompts_, "SQL>   2    3  SQL>   2  SQL> ");
}

TEST_F(InteractiveSession, ErrorsLeaveTheTransactionAndExitRollbackUndoesIt) {
    run({"CREATE TABLE t (a NUMBER);", "INSERT INTO t VALUES (1);", "INSERT INTO nope VALUES (1);",
         "SELECT COUNT(*) AS n FROM t;", "exit rollback"});
    EXPECT_EQ(run({"SET FEEDBACK OFF", "SELECT COUNT(*) AS n FROM t;", "quit;"}), "\nN\n-\n0\n\n");
}

TEST_F(InteractiveSession, ScriptsNestAndStopAtTheirDepth) {
    QTemporaryDir folder;
    const std::string path = folder.filePath("self.sql").toStdString();
    std::ofstream(path) << "SELECT 'x' AS v FROM dual;\n@@self.sql\n";
    const std::string screen = run({"SET FEEDBACK OFF", "@" + path});
    std::size_t rows = 0;
    for (std::size_t at = screen.find("\nx\n"); at != std::string::npos;
         at = screen.find("\nx\n", at + 1))
        ++rows;
    EXPECT_EQ(rows, static_cast<std::size_t>(InteractiveConsole::maxScriptDepth));
    EXPECT_NE(screen.find("scripts nest deeper than 20"), std::string::npos) << screen;
}

TEST_F(InteractiveSession, DescribeRefusesWhatIsNoTableName) {
    run({"CREATE TABLE t (a NUMBER);"});
    for (const char* name : {"t' OR 'x'='x", "a.b.c", "\"\"", "nope"}) {
        const std::string screen = run({std::string("DESCRIBE ") + name});
        EXPECT_TRUE(screen.starts_with("ERROR:\n")) << name << ": " << screen;
        EXPECT_EQ(screen.find(" A "), std::string::npos) << name << ": " << screen;
    }
    EXPECT_NE(run({"DESC app.\"T\""}).find(" A "), std::string::npos);
}

} // namespace
