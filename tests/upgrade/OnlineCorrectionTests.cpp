// The statements a run sends to an Oracle server for the online type correction, its lock waits
// and what the DBA sees, against a scripted server.
#include "schema/TypeCorrections.h"
#include "schema/UpgradeRun.h"
#include "tests/support/RecordingSink.h"
#include "tests/support/RowsCursor.h"
#include "upgrade/DatabaseError.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace dbupdate::upgrade {
namespace {

using testing::RowsCursor;

const ColumnTypeCorrection correction =
    schema::powerTypeCorrection("UNIT_POWER", "Исправление типа в таблице \"Unit_Power\"");

// A server whose dictionary holds UNIT_POWER with POWER NUMBER and `rows` rows to copy; each
// chunk copies at most 10,000 of them. Every text sent is recorded.
class ScriptedServer : public Connection {
public:
    void execute(const std::string& sql) override {
        sent.push_back(sql);
        if (auto failure = failures.find(sql); failure != failures.end())
            throw DatabaseError(failure->second);
        if (sql.rfind("ALTER TABLE UNIT_POWER ADD(POWER_", 0) == 0)
            tempColumn = true;
        else if (sql.rfind("CREATE OR REPLACE TRIGGER", 0) == 0)
            trigger = true;
        else if (sql.rfind("UPDATE UNIT_POWER SET POWER_ = POWER WHERE UNIT_ID BETWEEN", 0) == 0)
            rowsLeft -= std::min<std::int64_t>(rowsIn(sql), schema::typeCorrectionChunkRows);
        else if (sql.rfind("UPDATE UNIT_POWER SET POWER_ = POWER", 0) == 0)
            rowsLeft -= std::min<std::int64_t>(rowsLeft, schema::typeCorrectionChunkRows);
        else if (sql.find("SET UNUSED (POWER)") != std::string::npos)
            column = false;
        else if (sql.find("RENAME COLUMN") != std::string::npos)
            column = true, tempColumn = false, converted = true;
        else if (sql.rfind("DROP TRIGGER", 0) == 0)
            trigger = false;
    }
    std::unique_ptr<Cursor> open(const std::string& sql) override {
        sent.push_back(sql);
        std::vector<Row> rows;
        if (sql.find("COLUMN_NAME = 'POWER_'") != std::string::npos) {
            if (tempColumn)
                rows.push_back({"FLOAT"});
        } else if (sql.find("COLUMN_NAME = 'POWER'") != std::string::npos) {
            if (column)
                rows.push_back({converted ? "FLOAT" : "NUMBER"});
        } else if (sql.find("user_triggers") != std::string::npos) {
            rows.push_back({trigger ? "1" : "0"});
        } else if (sql.rfind("SELECT COUNT(*) FROM UNIT_POWER WHERE UNIT_ID BETWEEN", 0) == 0) {
            rows.push_back({std::to_string(rowsIn(sql))});
        } else if (sql.rfind("SELECT COUNT(*) FROM UNIT_POWER", 0) == 0) {
            rows.push_back({std::to_string(rowsLeft)});
        } else if (sql == correction.keyColumnSql) {
            if (keyed)
                rows.push_back({"1"});
        } else if (sql == correction.keyBoundsSql) {
            rows.push_back({"0", std::to_string(keyed ? 24999 : 0)});
        } else if (sql.rfind("SELECT 1 FROM UNIT_POWER", 0) == 0) {
            if (rowsLeft > 0)
                rows.push_back({"1"});
        }
        return std::make_unique<RowsCursor>(rows, std::vector<std::string>{"DATA_TYPE"});
    }
    RunLock lockForUpgrade(std::chrono::seconds) override { return {true, {}}; }

    // With `keyed`, UNIT_ID is an indexed key of 0 to 24,999, one row each, and rows are copied
    // in key order: those of "BETWEEN low AND high" not yet copied.
    std::int64_t rowsIn(const std::string& sql) const {
        long long low = 0;
        long long high = 0;
        std::sscanf(sql.c_str() + sql.find("BETWEEN"), "BETWEEN %lld AND %lld", &low, &high);
        const std::int64_t firstLeft = 25000 - rowsLeft;
        return std::max<std::int64_t>(0, high + 1 - std::max<std::int64_t>(low, firstLeft));
    }

    bool keyed = false;
    std::int64_t rowsLeft = 25000;
    bool column = true;
    bool tempColumn = false;
    bool trigger = false;
    bool converted = false;
    std::map<std::string, std::string> failures;
    std::vector<std::string> sent;
};

std::vector<std::string> runCorrection(ScriptedServer& server, testing::RecordingSink& sink) {
    const schema::UpgradeRun run([](Upgrade& upgrade) { upgrade.run(correction); });
    Query query(server);
    run.run(query, sink);
    return server.sent;
}

std::string longops(std::int64_t done, std::int64_t total) {
    return "DECLARE r BINARY_INTEGER := NVL(TO_NUMBER(SYS_CONTEXT('USERENV', 'CLIENT_INFO')), "
           "DBMS_APPLICATION_INFO.SET_SESSION_LONGOPS_NOHINT); s BINARY_INTEGER; BEGIN "
           "DBMS_APPLICATION_INFO.SET_SESSION_LONGOPS(r, s, 'CONVERT UNIT_POWER.POWER', 0, 0, " +
           std::to_string(done) + ", " + std::to_string(total) +
           ", 'UNIT_POWER', 'rows'); DBMS_APPLICATION_INFO.SET_CLIENT_INFO(TO_CHAR(r)); END;";
}

const std::string powerType =
    "SELECT * FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'UNIT_POWER' AND COLUMN_NAME = 'POWER'";
const std::string tempType =
    "SELECT * FROM USER_TAB_COLUMNS WHERE TABLE_NAME = 'UNIT_POWER' AND COLUMN_NAME = 'POWER_'";
const std::string triggerCount =
    "SELECT COUNT(*) FROM user_triggers WHERE trigger_name = 'UNIT_POWER$POWER'";
const std::string notCopied = " WHERE POWER_ IS NULL AND POWER IS NOT NULL";
const std::string chunk =
    "UPDATE UNIT_POWER SET POWER_ = POWER" + notCopied + " AND ROWNUM <= 10000";

TEST(OnlineCorrection, StatementsSentToTheServer) {
    ScriptedServer server;
    testing::RecordingSink sink;
    const std::vector<std::string> expected = {
        "ALTER SESSION SET DDL_LOCK_TIMEOUT = 2",
        "BEGIN DBMS_APPLICATION_INFO.SET_MODULE('dbupdate', ''); END;",
        powerType,
        tempType,
        triggerCount,
        "ALTER TABLE UNIT_POWER ADD(POWER_ FLOAT(48))",
        "CREATE OR REPLACE TRIGGER UNIT_POWER$POWER BEFORE INSERT OR UPDATE OF POWER ON "
        "UNIT_POWER FOR EACH ROW BEGIN :NEW.POWER_ := :NEW.POWER; END;",
        "SELECT COUNT(*) FROM UNIT_POWER" + notCopied,
        "BEGIN DBMS_APPLICATION_INFO.SET_ACTION('CONVERT UNIT_POWER.POWER'); END;",
        "BEGIN DBMS_APPLICATION_INFO.SET_CLIENT_INFO(NULL); END;",
        longops(0, 25000),
        correction.keyColumnSql,
        chunk,
        longops(10000, 25000),
        chunk,
        longops(20000, 25000),
        chunk,
        longops(25000, 25000),
        "SELECT 1 FROM UNIT_POWER" + notCopied + " AND ROWNUM <= 1",
        "ALTER TABLE UNIT_POWER SET UNUSED (POWER)",
        "ALTER TABLE UNIT_POWER RENAME COLUMN POWER_ TO POWER",
        "DROP TRIGGER UNIT_POWER$POWER",
        powerType,
        tempType,
        triggerCount,
        "SELECT object_type, object_name FROM user_objects WHERE status = 'INVALID' ORDER BY "
        "object_type, object_name",
    };
    EXPECT_EQ(runCorrection(server, sink), expected);
    EXPECT_EQ(sink.lines,
              std::vector<std::string>{"Исправление типа в таблице \"Unit_Power\"\tOk"});
}

// With UNIT_ID indexed, each chunk copies one counted range of the key, so that it reads only
// its own rows.
TEST(OnlineCorrection, AnIndexedKeyIsCopiedRangeByRange) {
    ScriptedServer server;
    server.keyed = true;
    testing::RecordingSink sink;
    const std::vector<std::string> sent = runCorrection(server, sink);
    const std::string inRange = " WHERE UNIT_ID BETWEEN ";
    const auto range = [&](const std::string& statement, const std::string& bounds) {
        return statement + inRange + bounds + " AND POWER_ IS NULL AND POWER IS NOT NULL";
    };
    const auto count = [&](const std::string& bounds) {
        return range("SELECT COUNT(*) FROM UNIT_POWER", bounds);
    };
    const auto copy = [&](const std::string& bounds) {
        return range("UPDATE UNIT_POWER SET POWER_ = POWER", bounds) + " AND ROWNUM <= 10000";
    };
    const std::vector<std::string> expected = {
        longops(0, 25000),
        "SELECT 1 FROM USER_IND_COLUMNS i, USER_TAB_COLUMNS c WHERE i.TABLE_NAME = 'UNIT_POWER' "
        "AND i.COLUMN_NAME = 'UNIT_ID' AND i.COLUMN_POSITION = 1 AND c.TABLE_NAME = i.TABLE_NAME "
        "AND c.COLUMN_NAME = i.COLUMN_NAME AND c.DATA_TYPE = 'NUMBER'",
        "SELECT MIN(UNIT_ID), MAX(UNIT_ID) FROM UNIT_POWER",
        count("0 AND 9999"),
        copy("0 AND 9999"),
        longops(10000, 25000),
        count("10000 AND 19999"),
        copy("10000 AND 19999"),
        longops(20000, 25000),
        count("20000 AND 24999"),
        copy("20000 AND 24999"),
        longops(25000, 25000),
        "SELECT 1 FROM UNIT_POWER" + notCopied + " AND ROWNUM <= 1",
        "ALTER TABLE UNIT_POWER SET UNUSED (POWER)",
    };
    const auto first = std::find(sent.begin(), sent.end(), longops(0, 25000));
    ASSERT_GE(sent.end() - first, static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(std::vector<std::string>(first, first + static_cast<std::ptrdiff_t>(expected.size())),
              expected);
    EXPECT_EQ(server.rowsLeft, 0);
    EXPECT_EQ(sink.lines,
              std::vector<std::string>{"Исправление типа в таблице \"Unit_Power\"\tOk"});
}

TEST(OnlineCorrection, RowsTheCountMissedAreCaughtUpBeforeTheSwitch) {
    testing::RecordingSink sink;
    // Rows the count could not see (another session's insert committed right after it).
    struct LateRows : ScriptedServer {
        std::unique_ptr<Cursor> open(const std::string& sql) override {
            if (sql.rfind("SELECT COUNT(*) FROM UNIT_POWER", 0) == 0 && !counted) {
                counted = true;
                auto cursor = ScriptedServer::open(sql);
                rowsLeft = 3;
                return cursor;
            }
            return ScriptedServer::open(sql);
        }
        bool counted = false;
    } late;
    late.rowsLeft = 0;
    const std::vector<std::string> sent = runCorrection(late, sink);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), chunk), 1);
    const auto retire = std::find(sent.begin(), sent.end(), correction.retireColumnSql);
    ASSERT_NE(retire, sent.end());
    EXPECT_EQ(*(retire - 1), correction.copy.anyLeftSql) << "the last probe comes right before";
    EXPECT_EQ(late.rowsLeft, 0);
}

TEST(OnlineCorrection, AServerWithoutApplicationInfoIsUpgradedAllTheSame) {
    ScriptedServer server;
    server.failures["BEGIN DBMS_APPLICATION_INFO.SET_MODULE('dbupdate', ''); END;"] =
        "ORA-06550: line 1, column 7: PLS-00201: identifier 'DBMS_APPLICATION_INFO' must be "
        "declared";
    testing::RecordingSink sink;
    const std::vector<std::string> sent = runCorrection(server, sink);
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const std::string& sql) {
                                return sql.find("DBMS_APPLICATION_INFO") != std::string::npos;
                            }),
              1)
        << "no further call after the first refusal";
    EXPECT_EQ(sink.lines,
              std::vector<std::string>{"Исправление типа в таблице \"Unit_Power\"\tOk"});
}

} // namespace
} // namespace dbupdate::upgrade
