// Statement splitting of the console's script reader, as a table of scripts and their statements.
#include "sql/ScriptReader.h"

#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace dbupdate::sql {

// Found by GoogleTest through argument-dependent lookup, so it lives in the struct's namespace.
void PrintTo(const ScriptStatement& statement, std::ostream* out) {
    *out << "line " << statement.line << ": \"" << statement.text << '"';
}

namespace {

struct SplitCase {
    const char* name;
    std::string script;
    std::vector<ScriptStatement> statements;
    // Line of the statement left open at the end of the script, if any.
    std::optional<int> unterminatedAt = std::nullopt;
};

void PrintTo(const SplitCase& splitCase, std::ostream* out) {
    *out << splitCase.name;
}

class ScriptReaderSplits : public testing::TestWithParam<SplitCase> {};

TEST_P(ScriptReaderSplits, IntoTheStatementsSent) {
    const SplitCase& splitCase = GetParam();
    std::istringstream input(splitCase.script);
    ScriptReader reader(input);
    std::vector<ScriptStatement> statements;
    std::optional<int> unterminatedAt;
    try {
        while (auto statement = reader.next())
            statements.push_back(*statement);
    } catch (const ScriptReader::Unterminated& error) {
        unterminatedAt = error.line();
    }
    EXPECT_EQ(statements, splitCase.statements);
    EXPECT_EQ(unterminatedAt, splitCase.unterminatedAt);
    EXPECT_FALSE(reader.next()) << "the reader must stay at the end once there";
}

const std::string trigger =
    "CREATE OR REPLACE TRIGGER TRIGGER_UNIT_ATTENTION BEFORE INSERT ON UNIT_ATTENTION FOR EACH "
    "ROW BEGIN SELECT SEQ_UNIT_ATTENTION.NEXTVAL INTO :NEW.ATTENTION_ID FROM DUAL; END;";

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptReaderSplits,
    testing::Values(
        SplitCase{"SemicolonAtLineEndEndsAndIsStripped",
                  "-- the demo\n"
                  "\n"
                  "CREATE TABLE T(A NUMBER(38),\n"
                  "   B NVARCHAR2(5));\n"
                  "   \t\n"
                  "INSERT INTO T(A) VALUES (1)  ;  \n",
                  {{"CREATE TABLE T(A NUMBER(38),\n   B NVARCHAR2(5))", 3},
                   {"INSERT INTO T(A) VALUES (1)", 6}}},
        SplitCase{"OnlyTheSemicolonAtLineEndCounts",
                  "SELECT 1 FROM DUAL; SELECT 2\nFROM DUAL;\n",
                  {{"SELECT 1 FROM DUAL; SELECT 2\nFROM DUAL", 1}}},
        SplitCase{"SemicolonInsideQuotedTextAtLineEnd",
                  "INSERT INTO T(B) VALUES ('a;\n"
                  "-- not a comment\n"
                  "\n"
                  "/\n"
                  "b');\n"
                  "SELECT 1 AS \"x;\n"
                  "y\" FROM DUAL;\n",
                  {{"INSERT INTO T(B) VALUES ('a;\n-- not a comment\n\n/\nb')", 1},
                   {"SELECT 1 AS \"x;\ny\" FROM DUAL", 6}}},
        SplitCase{"DoubledQuoteStaysInsideTheText",
                  "INSERT INTO T(B) VALUES (N'it''s;'\n);\nSELECT '--' FROM DUAL;\n",
                  {{"INSERT INTO T(B) VALUES (N'it''s;'\n)", 1}, {"SELECT '--' FROM DUAL", 3}}},
        SplitCase{"CommentInsideIsSentCommentAfterIsDropped",
                  "SELECT A -- the key\n  FROM T; -- done\nSELECT 'a--b' FROM DUAL; -- x;\n",
                  {{"SELECT A -- the key\n  FROM T", 1}, {"SELECT 'a--b' FROM DUAL", 3}}},
        SplitCase{"QuotesAndSemicolonsInsideBlockComments",
                  "SELECT 1 /* it's; */ FROM DUAL;\n"
                  "SELECT 1 /* first;\nsecond */ FROM DUAL;\n"
                  "/* a header; with 'quotes'\n/\n*/\nSELECT 3 FROM DUAL;\n"
                  "SELECT 4 FROM DUAL; /* after the end;\nstill after */\nSELECT 5 FROM DUAL;\n",
                  {{"SELECT 1 /* it's; */ FROM DUAL", 1},
                   {"SELECT 1 /* first;\nsecond */ FROM DUAL", 2},
                   {"SELECT 3 FROM DUAL", 7},
                   {"SELECT 4 FROM DUAL", 8},
                   {"SELECT 5 FROM DUAL", 10}}},
        SplitCase{
            "AlternativeQuotingHidesQuotesAndSemicolons",
            "SELECT q'[it's;]' FROM DUAL;\n"
            "SELECT Nq'{a'b;\n}' , q'!x!' FROM DUAL;\n",
            {{"SELECT q'[it's;]' FROM DUAL", 1}, {"SELECT Nq'{a'b;\n}' , q'!x!' FROM DUAL", 2}}},
        SplitCase{"CommentNeverClosed",
                  "SELECT 1 FROM DUAL;\n/* open;\n",
                  {{"SELECT 1 FROM DUAL", 1}},
                  2},
        SplitCase{"TriggerKeepsInnerSemicolonsUntilSlash",
                  trigger + "\n/\nSELECT 1 FROM DUAL;\n",
                  {{trigger, 1}, {"SELECT 1 FROM DUAL", 3}}},
        SplitCase{"BlockStartRecognisedAcrossLinesAndInLowerCase",
                  "create or replace\n"
                  "  trigger t1 before insert on t for each row\n"
                  "begin\n"
                  "  select s.nextval into :new.a from dual;\n"
                  "end;\n"
                  "  /  \n"
                  "BEGIN NULL; END;\n"
                  "/\n",
                  {{"create or replace\n  trigger t1 before insert on t for each row\nbegin\n"
                    "  select s.nextval into :new.a from dual;\nend;",
                    1},
                   {"BEGIN NULL; END;", 7}}},
        SplitCase{"ObjectsNamedLikeBlocksAreNotBlocks",
                  "CREATE TABLE TRIGGER_LOG(A NUMBER(38));\n"
                  "CREATE OR REPLACE VIEW V AS SELECT A FROM TRIGGER_LOG;\n",
                  {{"CREATE TABLE TRIGGER_LOG(A NUMBER(38))", 1},
                   {"CREATE OR REPLACE VIEW V AS SELECT A FROM TRIGGER_LOG", 2}}},
        SplitCase{"SlashEndsAPlainStatementAndIsIgnoredBetweenStatements",
                  "/\nDROP TABLE T\n/\n;\n/\nDROP TABLE U;\n",
                  {{"DROP TABLE T", 2}, {"DROP TABLE U", 6}}},
        SplitCase{"WindowsLineEndsAndByteOrderMark",
                  "\xEF\xBB\xBFSELECT N'Навир' FROM DUAL;\r\n\r\nSELECT 2\r\nFROM DUAL;\r\n",
                  {{"SELECT N'Навир' FROM DUAL", 1}, {"SELECT 2\nFROM DUAL", 3}}},
        SplitCase{"LastStatementWithoutTerminator",
                  "SELECT 1 FROM DUAL;\n\nSELECT 2\nFROM DUAL\n",
                  {{"SELECT 1 FROM DUAL", 1}},
                  3},
        SplitCase{"QuotedTextNeverClosed", "INSERT INTO T(B) VALUES ('a);\n", {}, 1},
        SplitCase{"BlockWithoutSlash",
                  "SELECT 1 FROM DUAL;\n" + trigger + "\n",
                  {{"SELECT 1 FROM DUAL", 1}},
                  2},
        SplitCase{"EmptyAndCommentOnlyScripts", "\n-- nothing\n   -- at all\n", {}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.name); });

// The keyword is read from the reader's tokens, so comments, parentheses, letter case and a
// quoted name that spells a keyword do not mislead it.
TEST(ScriptReader, KeywordIsTheFirstWordPastOpeningParentheses) {
    const struct {
        const char* script;
        const char* keyword;
        bool returnsRows;
    } cases[] = {
        {"select 1 from dual;\n", "SELECT", true},
        {"((SELECT 1 FROM DUAL) UNION (SELECT 2 FROM DUAL));\n", "SELECT", true},
        {"( /* first */ -- then\n with q as (select 1 a from dual) select a from q;\n", "WITH",
         true},
        {"INSERT INTO T(A) SELECT 1 FROM DUAL;\n", "INSERT", false},
        {"\"SELECT\";\n", "", false},
        {"BEGIN NULL; END;\n/\n", "BEGIN", false},
    };
    for (const auto& c : cases) {
        std::istringstream input(c.script);
        ScriptReader reader(input);
        const auto statement = reader.next();
        ASSERT_TRUE(statement) << c.script;
        EXPECT_EQ(statement->keyword, c.keyword) << c.script;
        EXPECT_EQ(statement->returnsRows(), c.returnsRows) << c.script;
    }
}

} // namespace
} // namespace dbupdate::sql
