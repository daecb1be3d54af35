// The query contract through upgrade::Query, case by case, against the embedded engine and
// against PostgreSQL through the real ODBC driver manager and driver.
#include "OdbcSettings.h"
#include "embedded/Database.h"
#include "platform/ProcessId.h"
#include "provider/ConnectionFactory.h"
#include "provider/ConnectionString.h"
#include "upgrade/ConnectError.h"
#include "upgrade/Query.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace dbupdate::provider {
namespace {

using upgrade::Connection;
using upgrade::DatabaseError;
using upgrade::Query;

// What differs between the two servers: SQL words, a statement holding ":NEW.X" outside
// quotes, and the servers' texts (exact for the Oracle dialect, a telling part for PostgreSQL).
struct Dialect {
    std::map<std::string, std::string> words; // {dual} {integer} {text} {decimal}
    std::vector<std::string> colonSetup;
    std::string colonStatement;
    std::string colonCheck; // a query whose first field is 1 once the statement did its work
    bool exactMessages;
    std::string missingTable, missingColumn, badStatement, wrongPassword, emptyPassword;
    // What a refused logon is known as: the PostgreSQL driver gives it no SQLSTATE of class 28
    // ("invalid authorization"), so it is told only by its message.
    upgrade::ConnectFailure refusal;
};

const Dialect oracleDialect = {
    {{"{dual}", " FROM DUAL"},
     {"{integer}", "NUMBER(10)"},
     {"{text}", "VARCHAR2(100)"},
     {"{decimal}", "NUMBER(10,2)"}},
    {"CREATE TABLE ATTENTION (ATTENTION_ID NUMBER(10), NOTE VARCHAR2(20))",
     "CREATE SEQUENCE SEQ_ATTENTION"},
    "CREATE OR REPLACE TRIGGER TRIGGER_ATTENTION BEFORE INSERT ON ATTENTION FOR EACH ROW "
    "BEGIN SELECT SEQ_ATTENTION.NEXTVAL INTO :NEW.ATTENTION_ID FROM DUAL; END;",
    "SELECT ATTENTION_ID FROM ATTENTION",
    true,
    "ORA-00942: table or view does not exist",
    "ORA-00904: \"NO_SUCH_COLUMN\": invalid identifier",
    "ORA-00900: invalid SQL statement",
    "ORA-01017: invalid username/password; logon denied",
    "ORA-01005: null password given; logon denied",
    upgrade::ConnectFailure::CredentialsRefused,
};

const Dialect postgresDialect = {
    {{"{dual}", ""},
     {"{integer}", "INTEGER"},
     {"{text}", "VARCHAR(100)"},
     {"{decimal}", "NUMERIC(10,2)"}},
    {},
    "CREATE VIEW SLICE AS SELECT array_length(NEW.ARR[1:NEW.X], 1) - 1 AS N "
    "FROM (SELECT ARRAY[10, 20, 30] AS ARR, 2 AS X) AS NEW",
    "SELECT N FROM SLICE",
    false,
    "relation \"no_such_table\" does not exist",
    "column \"no_such_column\" does not exist",
    "syntax error at or near \"SELEKT\"",
    "password authentication failed for user \"dbupdate_test\"",
    "no password supplied",
    upgrade::ConnectFailure::Other,
};

// A server with a fresh, empty schema for one test.
class Server {
public:
    virtual ~Server() = default;
    virtual const Dialect& dialect() const = 0;
    virtual const std::string& password() const = 0;
    virtual std::string connectionString(const std::string& password) const = 0;
    // A connection that works in this test's schema.
    virtual std::unique_ptr<Connection> connect() const {
        return openConnection(connectionString(password()));
    }
};

class EmbeddedServer : public Server {
public:
    EmbeddedServer() : file_(std::filesystem::path(folder_.path().toStdString()) / "test.db") {
        embedded::Database::create(file_);
        embedded::Database::createUser(file_, "APP", password_);
    }
    const Dialect& dialect() const override { return oracleDialect; }
    const std::string& password() const override { return password_; }
    std::string connectionString(const std::string& password) const override {
        return buildConnectionString("MSDAORA.1", password, "APP", file_.string());
    }

private:
    QTemporaryDir folder_;
    std::filesystem::path file_;
    std::string password_ = "se;cr}et";
};

// Tests run side by side on one server, so each has a schema of its own.
class PostgresSchema : public Server {
public:
    PostgresSchema()
        : server_(testing::PostgresServer::get()),
          schema_("contract_" + std::to_string(platform::currentProcessId()) + "_" +
                  std::to_string(++created_)) {
        openConnection(connectionString(password()))->execute("CREATE SCHEMA " + schema_);
    }
    ~PostgresSchema() override {
        openConnection(connectionString(password()))
            ->execute("DROP SCHEMA " + schema_ + " CASCADE");
    }
    const Dialect& dialect() const override { return postgresDialect; }
    const std::string& password() const override { return server_.password; }
    std::string connectionString(const std::string& password) const override {
        return buildConnectionString("MSDASQL", password, server_.user, server_.dataSourceName);
    }
    std::unique_ptr<Connection> connect() const override {
        auto connection = Server::connect();
        connection->execute("SET search_path TO " + schema_);
        return connection;
    }

private:
    inline static int created_ = 0;
    const testing::PostgresServer& server_;
    std::string schema_;
};

struct ProviderParam {
    const char* name;
    std::function<std::unique_ptr<Server>()> start;
};

void PrintTo(const ProviderParam& param, std::ostream* out) {
    *out << param.name;
}

class ContractTest : public ::testing::TestWithParam<ProviderParam> {
protected:
    void SetUp() override {
        server_ = GetParam().start();
        connection_ = server_->connect();
        query_ = std::make_unique<Query>(*connection_);
        for (std::string statement : {
                 std::string("CREATE TABLE ITEMS (ID {integer}, NAME {text}, PRICE {decimal})"),
                 std::string(
                     "INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (1, 'Создание таблицы', 7)"),
                 std::string("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (2, 'два', -0.5)"),
                 std::string("INSERT INTO ITEMS (ID, NAME, PRICE) VALUES (3, NULL, NULL)"),
             }) {
            query_->setText(sql(statement));
            query_->execute();
        }
    }

    void TearDown() override {
        query_.reset();
        connection_.reset();
        server_.reset();
    }

    std::string sql(std::string text) const {
        for (const auto& [word, replacement] : server_->dialect().words)
            for (auto at = text.find(word); at != std::string::npos; at = text.find(word, at))
                text.replace(at, word.size(), replacement);
        return text;
    }

    void expectMessage(const std::string& message, const std::string& expected) const {
        if (server_->dialect().exactMessages)
            EXPECT_EQ(message, expected);
        else
            EXPECT_NE(message.find(expected), std::string::npos) << message;
    }

    std::unique_ptr<Server> server_;
    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Query> query_;
};

TEST_P(ContractTest, OpenStandsOnTheFirstRowAndReadsFieldsAsTextOrInteger) {
    // 3,000 characters, more than one piece of the ODBC provider's read buffer, under
    // Oracle's 4,000-byte limit for a literal and for a concatenation.
    std::string half = std::string(250 * 2, ' ') + std::string(1250, 'x');
    for (std::size_t i = 0; i < 250; ++i)
        half.replace(i * 2, 2, "Ж");
    struct Case {
        const char* intent;
        std::string sql;
        std::string text;
        std::optional<std::int32_t> integer;
        long rows;
    };
    const Case cases[] = {
        {"integer", "SELECT 42 AS N{dual}", "42", 42, 1},
        {"negative integer", "SELECT -7 AS N{dual}", "-7", -7, 1},
        {"decimal column holding a whole number", "SELECT PRICE AS N FROM ITEMS WHERE ID = 1", "7",
         7, 1},
        {"decimal column holding a fraction", "SELECT PRICE AS N FROM ITEMS WHERE ID = 2", "-0.5",
         std::nullopt, 1},
        {"NULL reads 0 and empty", "SELECT NULL AS N{dual}", "", 0, 1},
        {"NULL column of a stored row", "SELECT NAME AS N FROM ITEMS WHERE ID = 3", "", 0, 1},
        {"count", "SELECT COUNT(*) AS N FROM ITEMS", "3", 3, 1},
        {"no rows: end of data, 0 and empty", "SELECT ID AS N FROM ITEMS WHERE ID > 100", "", 0, 0},
        {"first of several rows", "SELECT ID AS N, NAME FROM ITEMS ORDER BY ID DESC", "3", 3, 3},
        {"Cyrillic text", "SELECT NAME AS N FROM ITEMS WHERE ID = 1", "Создание таблицы",
         std::nullopt, 1},
        {"long text", "SELECT '" + half + "' || '" + half + "' AS N{dual}", half + half,
         std::nullopt, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intent);
        query_->setText(sql(c.sql));
        try {
            query_->open();
        } catch (const DatabaseError& error) {
            ADD_FAILURE() << error.what();
            continue;
        }
        EXPECT_TRUE(query_->isOpen());
        EXPECT_EQ(query_->endOfData(), c.rows == 0);
        EXPECT_EQ(query_->fieldAsText(0), c.text);
        EXPECT_EQ(query_->fieldAsText("n"), c.text); // names compare ignoring case
        if (c.integer) {
            EXPECT_EQ(query_->fieldAsInteger(0), *c.integer);
            EXPECT_EQ(query_->fieldAsInteger("N"), *c.integer);
        }
        EXPECT_EQ(query_->rowCount(), c.rows);
        EXPECT_EQ(query_->fieldAsText(0), c.text) << "row count moved off the first row";
        query_->close();
    }
}

TEST_P(ContractTest, ClosingOrReplacingTheTextReleasesTheResult) {
    auto expectReleased = [&] {
        EXPECT_FALSE(query_->isOpen());
        EXPECT_TRUE(query_->endOfData());
        EXPECT_EQ(query_->fieldAsInteger(0), 0);
        EXPECT_EQ(query_->fieldAsText("N"), "");
        EXPECT_EQ(query_->rowCount(), 0);
    };
    query_->setText(sql("SELECT 42 AS N{dual}"));
    query_->open();
    query_->setText(sql("SELECT 43 AS N{dual}"));
    expectReleased();
    query_->open();
    EXPECT_EQ(query_->fieldAsInteger("N"), 43);
    query_->close();
    expectReleased();
    query_->open();
    EXPECT_EQ(query_->fieldAsInteger(0), 43);
}

TEST_P(ContractTest, ExecutedChangesAreDurableAndSeenByOtherConnections) {
    for (const char* statement : {
             "INSERT INTO ITEMS (ID, NAME) VALUES (4, 'четыре')",
             "UPDATE ITEMS SET NAME = 'none' WHERE ID = 99", // matches no row: no failure
             "UPDATE ITEMS SET NAME = 'пять' WHERE ID = 4",
             "DELETE FROM ITEMS WHERE ID = 1",
         }) {
        query_->setText(statement);
        EXPECT_NO_THROW(query_->execute()) << statement;
    }
    auto other = server_->connect();
    Query check(*other);
    check.setText("SELECT COUNT(*) AS N, MAX(ID) AS M FROM ITEMS");
    check.open();
    EXPECT_EQ(check.fieldAsInteger("N"), 3);
    check.setText("SELECT NAME FROM ITEMS WHERE ID = 4");
    check.open();
    EXPECT_EQ(check.fieldAsText(0), "пять");
}

TEST_P(ContractTest, ParameterCheckOffSendsColonNamesToTheServerUnchanged) {
    const Dialect& dialect = server_->dialect();
    for (const auto& statement : dialect.colonSetup) {
        query_->setText(statement);
        query_->execute();
    }
    query_->setText(dialect.colonStatement);
    try {
        query_->execute();
        ADD_FAILURE() << "sent with parameter checking on";
    } catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "ORA-01008: not all variables bound");
    }
    query_->setParameterCheck(false);
    query_->execute();
    query_->setParameterCheck(true);
    if (!dialect.colonSetup.empty()) {
        query_->setText("INSERT INTO ATTENTION (NOTE) VALUES ('x')");
        query_->execute();
    }
    query_->setText(dialect.colonCheck);
    query_->open();
    EXPECT_EQ(query_->fieldAsInteger(0), 1);
}

TEST_P(ContractTest, ServerErrorsCarryTheServersTextAndLeaveTheConnectionUsable) {
    const Dialect& dialect = server_->dialect();
    struct Case {
        const char* intent;
        std::string sql;
        bool execute;
        const std::string& expected;
    };
    const Case cases[] = {
        {"missing table, opened", "SELECT * FROM NO_SUCH_TABLE", false, dialect.missingTable},
        {"missing table, executed", "INSERT INTO NO_SUCH_TABLE VALUES (1)", true,
         dialect.missingTable},
        {"missing column (what a column probe meets)", "SELECT NO_SUCH_COLUMN FROM ITEMS", false,
         dialect.missingColumn},
        {"bad statement", "SELEKT 1", true, dialect.badStatement},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intent);
        query_->setText(c.sql);
        try {
            c.execute ? query_->execute() : query_->open();
            ADD_FAILURE() << "no error";
        } catch (const DatabaseError& error) {
            expectMessage(error.what(), c.expected);
        }
        EXPECT_FALSE(query_->isOpen());
        query_->setText("SELECT COUNT(*) FROM ITEMS");
        query_->open();
        EXPECT_EQ(query_->fieldAsInteger(0), 3);
    }
}

TEST_P(ContractTest, RefusedLoginSaysWhyWithoutThePassword) {
    const std::pair<std::string, const std::string*> attempts[] = {
        {"wr;ong}pw", &server_->dialect().wrongPassword},
        {"", &server_->dialect().emptyPassword},
    };
    for (const auto& [password, expected] : attempts) {
        SCOPED_TRACE(password.empty() ? "empty password" : "wrong password");
        try {
            openConnection(server_->connectionString(password));
            ADD_FAILURE() << "logged on";
        } catch (const upgrade::ConnectError& error) {
            EXPECT_EQ(error.failure(), server_->dialect().refusal);
            std::string message = error.what();
            bool holdsPassword =
                (!password.empty() && message.find(password) != std::string::npos) ||
                message.find(server_->password()) != std::string::npos;
            EXPECT_FALSE(holdsPassword) << "the message shows a password";
            if (!holdsPassword)
                expectMessage(message, *expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Embedded, ContractTest,
                         ::testing::Values(ProviderParam{
                             "Embedded", [] { return std::make_unique<EmbeddedServer>(); }}));
INSTANTIATE_TEST_SUITE_P(Postgres, ContractTest,
                         ::testing::Values(ProviderParam{
                             "PostgresOdbc", [] { return std::make_unique<PostgresSchema>(); }}));

class PostgresOdbcTest : public ::testing::Test {
protected:
    const testing::PostgresServer& server_ = testing::PostgresServer::get();
};

TEST_F(PostgresOdbcTest, LostConnectionRaisesDatabaseError) {
    auto connection = openConnection(
        buildConnectionString("MSDASQL", server_.password, server_.user, server_.dataSourceName));
    Query query(*connection);
    query.setText("SELECT pg_backend_pid()");
    query.open();
    std::string backend = query.fieldAsText(0);

    // The server ends the session the way a shutdown does (SIGTERM to its process), while
    // other tests go on using the same server.
    auto killer = openConnection(
        buildConnectionString("MSDASQL", server_.password, server_.user, server_.dataSourceName));
    Query kill(*killer);
    kill.setText("SELECT pg_terminate_backend(" + backend + ")");
    kill.open();
    ASSERT_EQ(kill.fieldAsText(0), "1");

    query.setText("SELECT 1");
    try {
        query.open();
        ADD_FAILURE() << "the lost connection answered";
    } catch (const DatabaseError& error) {
        std::string message = error.what();
        EXPECT_FALSE(message.empty());
        EXPECT_EQ(message.find(server_.password), std::string::npos) << "shows the password";
    }
    EXPECT_THROW(query.execute(), DatabaseError);
}

TEST_F(PostgresOdbcTest, OracleProviderReachesAKnownDataSourceByName) {
    auto connection = openConnection(
        buildConnectionString("MSDAORA.1", server_.password, server_.user, "DBUPDATE_TEST"));
    Query query(*connection);
    query.setText("SELECT current_user");
    query.open();
    EXPECT_EQ(query.fieldAsText(0), "dbupdate_test");
}

TEST_F(PostgresOdbcTest, TypedValuesCannotAddKeywordsToTheOdbcString) {
    // Unbraced, this user name would carry the right password ahead of the wrong one.
    std::string user = server_.user + ";PWD=" + server_.password;
    EXPECT_THROW(
        openConnection(buildConnectionString("MSDASQL", "wrong", user, server_.dataSourceName)),
        DatabaseError);
    EXPECT_THROW(openConnection(buildConnectionString("MSDASQL", server_.password, server_.user,
                                                      "nosuch;DSN=" + server_.dataSourceName)),
                 DatabaseError);
}

} // namespace
} // namespace dbupdate::provider
