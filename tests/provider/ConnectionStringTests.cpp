// Connection strings, ODBC values, the route to an Oracle server and driver messages: no server
// needed.
#include "OdbcSettings.h"
#include "provider/ConnectionFactory.h"
#include "provider/ConnectionString.h"
#include "provider/OdbcConnectionString.h"
#include "provider/OdbcError.h"
#include "provider/OracleServerRoute.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/ConnectError.h"

#include <QTemporaryDir>
#include <array>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace dbupdate::provider {
namespace {

using Values = std::map<std::string, std::string>;

struct BuildCase {
    const char* intent;
    std::string password, user, dataSource;
    std::string expected;
    std::string passwordSent; // the password after trimming
};

TEST(ConnectionStringTest, BuildsQuotedValuesThatParseBackUnchanged) {
    const BuildCase cases[] = {
        {"plain", "secret", "APP", "ORCL",
         "Provider=MSDAORA.1;Password=secret;User ID=APP;Data Source=ORCL", "secret"},
        {"semicolon in the password", "se;cret", "APP", "ORCL",
         "Provider=MSDAORA.1;Password=\"se;cret\";User ID=APP;Data Source=ORCL", "se;cret"},
        {"quotes inside a value need nothing", "a\"b'c", "APP", "ORCL",
         "Provider=MSDAORA.1;Password=a\"b'c;User ID=APP;Data Source=ORCL", "a\"b'c"},
        {"leading double quote", "\"ab", "APP", "ORCL",
         "Provider=MSDAORA.1;Password='\"ab';User ID=APP;Data Source=ORCL", "\"ab"},
        {"leading single quote", "'ab", "APP", "ORCL",
         "Provider=MSDAORA.1;Password=\"'ab\";User ID=APP;Data Source=ORCL", "'ab"},
        {"both quotes and a semicolon", "'a\";", "APP", "ORCL",
         "Provider=MSDAORA.1;Password=\"'a\"\";\";User ID=APP;Data Source=ORCL", "'a\";"},
        {"single quote and a semicolon", "it's;x", "APP", "ORCL",
         "Provider=MSDAORA.1;Password=\"it's;x\";User ID=APP;Data Source=ORCL", "it's;x"},
        {"blanks around user and data source survive", "pw", " app ", "\tdb:1521/x ",
         "Provider=MSDAORA.1;Password=pw;User ID=\" app \";Data Source=\"\tdb:1521/x \"", "pw"},
        {"password trimmed of blanks and control characters", " \t\x01se cret\r\n\x7f ", "APP",
         "ORCL", "Provider=MSDAORA.1;Password=se cret;User ID=APP;Data Source=ORCL", "se cret"},
        {"password that tries to name another data source", ";Data Source=elsewhere", "APP", "ORCL",
         "Provider=MSDAORA.1;Password=\";Data Source=elsewhere\";User ID=APP;Data Source=ORCL",
         ";Data Source=elsewhere"},
        {"control character inside the user", "pw",
         "a\x01"
         "b",
         "ORCL",
         "Provider=MSDAORA.1;Password=pw;User ID=\"a\x01"
         "b\";Data Source=ORCL",
         "pw"},
        {"empty values", "", "", "", "Provider=MSDAORA.1;Password=;User ID=;Data Source=", ""},
        {"equals signs and Cyrillic stay plain", "a=b", "Пользователь", "база",
         "Provider=MSDAORA.1;Password=a=b;User ID=Пользователь;Data Source=база", "a=b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intent);
        std::string built = buildConnectionString("MSDAORA.1", c.password, c.user, c.dataSource);
        EXPECT_EQ(built, c.expected);
        Values expected = {{"provider", "MSDAORA.1"},
                           {"password", c.passwordSent},
                           {"user id", c.user},
                           {"data source", c.dataSource}};
        EXPECT_EQ(parseConnectionString(built), expected);
    }
}

// Values an operator could type, or an attacker could plant, in any field of a connection string.
const std::vector<std::string> hostileValues = {
    "",
    "=",
    "==",
    "=K='",
    "=secret",
    "a=",
    "x' ;Provider=MSDASQL;y=a",
    ";Provider=MSDASQL",
    "Provider=MSDASQL",
    "'",
    "\"",
    "''",
    "\"\"",
    "'a\"b;",
    "\"'; =",
    ";",
    ";;",
    " ",
    " a",
    "a ",
    "\t=x",
    "a;b",
    "a\nb",
    "\x01",
    "{x}",
    "}",
    "пароль=;'",
};

// Calls `check` with each hostile value in each of the first `fields` fields, and with each pair
// of hostile values in each pair of them, the other fields keeping their plain values.
template <std::size_t N, class Check>
void withHostileValues(const std::array<std::string, N>& plain, std::size_t fields, Check check) {
    for (std::size_t first = 0; first < fields; ++first) {
        for (const std::string& value : hostileValues) {
            auto typed = plain;
            typed[first] = value;
            check(typed);
            for (std::size_t second = first + 1; second < fields; ++second) {
                for (const std::string& other : hostileValues) {
                    typed[second] = other;
                    check(typed);
                }
                typed[second] = plain[second];
            }
        }
    }
}

// Plain values in every field, then each hostile value in each field and in each pair of
// fields: the reader must give back exactly what was put in.
TEST(ConnectionStringTest, EveryHostileValueInEveryFieldAndPairReadsBackUnchanged) {
    constexpr std::size_t fields = 4; // provider, password, user, data source
    const std::array<std::string, fields> keys = {"provider", "password", "user id", "data source"};
    const std::array<std::string, fields> plain = {"MSDAORA.1", "pw", "APP", "ORCL"};
    auto check = [&](const std::array<std::string, fields>& typed) {
        std::string built = buildConnectionString(typed[0], typed[1], typed[2], typed[3]);
        Values expected;
        for (std::size_t field = 0; field < fields; ++field)
            expected[keys[field]] = typed[field];
        expected["password"] = std::string(passwordAsSent(typed[1]));
        Values read;
        try {
            read = parseConnectionString(built);
        } catch (const upgrade::DatabaseError& error) {
            ADD_FAILURE() << error.what();
        }
        EXPECT_EQ(read, expected) << built;
    };
    withHostileValues(plain, fields, check);
}

TEST(ConnectionStringTest, ParsesTheOleDbSyntax) {
    const std::pair<std::string, Values> cases[] = {
        {" provider = MSDAORA.1 ; USER id=APP ", {{"provider", "MSDAORA.1"}, {"user id", "APP"}}},
        {"Password='a;b';Data Source=\" x \"", {{"password", "a;b"}, {"data source", " x "}}},
        {"Password=\"a\"\"b\" ;X='it''s'", {{"password", "a\"b"}, {"x", "it's"}}},
        {"a==b=c=d", {{"a=b", "c=d"}}},
        {"User ID=first;user id=last", {{"user id", "last"}}},
        {";;Provider=X;; ;", {{"provider", "X"}}},
        {"Password=a'b\"c", {{"password", "a'b\"c"}}},
        {"Password=;Data Source=", {{"password", ""}, {"data source", ""}}},
        {"", {}},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseConnectionString(text), expected);
    }
}

TEST(ConnectionStringTest, RefusesMalformedStringsWithoutEchoingValues) {
    const char* cases[] = {
        "Provider=X;Password='sekret",      // quote never closed
        "Provider=X;Password='sek're't",    // text after the closing quote
        "Provider=X;sekret",                // no "=" at all
        "Provider=X;=sekret",               // empty keyword
        "Provider=X;Password=\"sek\"\"ret", // doubled quote, then never closed
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        try {
            parseConnectionString(text);
            ADD_FAILURE() << "accepted";
        } catch (const upgrade::DatabaseError& error) {
            std::string message = error.what();
            EXPECT_NE(message.find("malformed"), std::string::npos) << message;
            EXPECT_EQ(message.find("sek"), std::string::npos) << message;
        }
    }
}

TEST(OdbcConnectionStringTest, BracesEveryValueThatCouldChangeAKeyword) {
    EXPECT_EQ(dataSourceConnectionString("Plant", "APP", "secret"), "DSN=Plant;UID=APP;PWD=secret");
    EXPECT_EQ(dataSourceConnectionString("Plant", "APP;PWD=x", "a}b"),
              "DSN=Plant;UID={APP;PWD=x};PWD={a}}b}");
    EXPECT_EQ(
        oracleDriverConnectionString("Oracle in OraClient19Home1", "db:1521/ORCLPDB1", " u", "{p}"),
        "DRIVER={Oracle in OraClient19Home1};DBQ=db:1521/ORCLPDB1;UID={ u};PWD={{p}}}");
    const std::pair<std::string, std::string> values[] = {
        {"", ""},           {"plain_1.x", "plain_1.x"}, {"a b", "a b"},
        {"a ", "{a }"},     {"a=b", "{a=b}"},           {"(x)", "{(x)}"},
        {"x\ty", "{x\ty}"}, {"пароль", "пароль"},       {"}}", "{}}}}}"},
    };
    for (const auto& [value, expected] : values)
        EXPECT_EQ(odbcValue(value), expected) << value;
}

// Reads an ODBC connection string by the ODBC grammar: a value is plain up to the next ";",
// or braced with "}}" standing for "}". Keywords in upper case.
Values readOdbcConnectionString(const std::string& text) {
    Values values;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t equals = text.find('=', at);
        if (equals == std::string::npos)
            throw std::runtime_error("no \"=\" after a keyword at " + std::to_string(at));
        std::string keyword = text.substr(at, equals - at);
        for (char& c : keyword)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        std::string value;
        at = equals + 1;
        if (at < text.size() && text[at] == '{') {
            for (++at;; ++at) {
                if (at == text.size())
                    throw std::runtime_error("a braced value is not closed");
                if (text[at] == '}' && at + 1 < text.size() && text[at + 1] == '}') {
                    value += '}';
                    ++at;
                } else if (text[at] == '}') {
                    ++at;
                    break;
                } else {
                    value += text[at];
                }
            }
            if (at < text.size() && text[at] != ';')
                throw std::runtime_error("text after a closing brace at " + std::to_string(at));
        } else {
            std::size_t end = std::min(text.find(';', at), text.size());
            value = text.substr(at, end - at);
            at = end;
        }
        if (values.count(keyword))
            throw std::runtime_error("keyword " + keyword + " given twice");
        values[keyword] = value;
        if (at < text.size())
            ++at;
    }
    return values;
}

TEST(OdbcConnectionStringTest, EveryHostileValueInEveryFieldAndPairReadsBackUnchanged) {
    struct Form {
        const char* name;
        std::array<std::string, 4> keys;
        std::string (*build)(const std::array<std::string, 4>&);
    };
    const Form forms[] = {
        {"data source name",
         {"DSN", "UID", "PWD", ""},
         [](const std::array<std::string, 4>& v) {
             return dataSourceConnectionString(v[0], v[1], v[2]);
         }},
        {"Oracle driver",
         {"DRIVER", "DBQ", "UID", "PWD"},
         [](const std::array<std::string, 4>& v) {
             return oracleDriverConnectionString(v[0], v[1], v[2], v[3]);
         }},
    };
    const std::array<std::string, 4> plain = {"Plant", "db:1521/ORCL", "APP", "pw"};
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const std::size_t fields = form.keys[3].empty() ? 3 : 4;
        auto check = [&](const std::array<std::string, 4>& typed) {
            Values expected;
            for (std::size_t field = 0; field < fields; ++field)
                expected[form.keys[field]] = typed[field];
            std::string built = form.build(typed);
            try {
                EXPECT_EQ(readOdbcConnectionString(built), expected) << built;
            } catch (const std::runtime_error& error) {
                ADD_FAILURE() << error.what() << " in " << built;
            }
        };
        withHostileValues(plain, fields, check);
    }
}

TEST(OdbcConnectionStringTest, RefusesANulInAnyValueWithoutShowingIt) {
    using namespace std::string_literals;
    const std::string nul = "se\0cr}et"s;
    struct Case {
        const char* field;
        std::function<std::string()> build;
    };
    const Case cases[] = {
        {"data source name", [&] { return dataSourceConnectionString(nul, "APP", "pw"); }},
        {"user name", [&] { return dataSourceConnectionString("Plant", nul, "pw"); }},
        {"password", [&] { return dataSourceConnectionString("Plant", "APP", nul); }},
        {"driver name", [&] { return oracleDriverConnectionString(nul, "db", "APP", "pw"); }},
        {"connect identifier",
         [&] { return oracleDriverConnectionString("Oracle 21", nul, "APP", "pw"); }},
        {"user name", [&] { return oracleDriverConnectionString("Oracle 21", "db", nul, "pw"); }},
        {"password", [&] { return oracleDriverConnectionString("Oracle 21", "db", "APP", nul); }},
        {"password", [&] { return oracleDriverConnectionString("Oracle 21", "db", "APP", "\0"s); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        try {
            ADD_FAILURE() << "built " << c.build();
        } catch (const upgrade::ConnectError& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(c.field), std::string::npos) << message;
            EXPECT_EQ(message.find("cr}et"), std::string::npos) << message;
        }
    }
}

TEST(OracleServerRouteTest, PrefersANamedDataSourceThenAnOracleDriver) {
    const std::vector<std::string> dataSources = {"PostgreSQL test", "Plant DB"};
    const std::vector<std::string> drivers = {"PostgreSQL Unicode", "Microsoft ODBC for Oracle",
                                              "Oracle in instantclient_19_21", "Oracle 21 ODBC"};
    struct Case {
        const char* intent;
        std::string dataSource;
        std::vector<std::string> dataSources, drivers;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"data source name, letter case ignored", "plant db", dataSources, drivers,
         "DSN=Plant DB;UID=APP;PWD={p;w}"},
        {"EZConnect string to the first Oracle driver", "dbhost:1521/ORCLPDB1", dataSources,
         drivers,
         "DRIVER={Oracle in instantclient_19_21};DBQ=dbhost:1521/ORCLPDB1;UID=APP;PWD={p;w}"},
        {"a prefix of a data source name is no match", "Plant", dataSources, drivers,
         "DRIVER={Oracle in instantclient_19_21};DBQ=Plant;UID=APP;PWD={p;w}"},
        {"net service name with characters to brace",
         "ORCL;DSN=x",
         {},
         {"oracle 19"},
         "DRIVER={oracle 19};DBQ={ORCL;DSN=x};UID=APP;PWD={p;w}"},
        {"no Oracle driver",
         "ORCL",
         dataSources,
         {"PostgreSQL Unicode", "Microsoft ODBC for Oracle"},
         std::nullopt},
        {"nothing installed", "ORCL", {}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intent);
        EXPECT_EQ(
            oracleServerConnectionString(c.dataSource, "APP", "p;w", c.dataSources, c.drivers),
            c.expected);
    }
}

TEST(OdbcErrorTest, ShowsTheServersLineWithoutDriverTags) {
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"[Oracle][ODBC][Ora]ORA-00942: table or view does not exist\n"},
         "ORA-00942: table or view does not exist"},
        {{"[unixODBC][Oracle][ODBC][Ora]ORA-06550: line 1, column 7:\nPLS-00201: identifier"},
         "ORA-06550: line 1, column 7:"},
        {{"[Oracle][ODBC]General warning", "[Oracle][ODBC][Ora]ORA-01017: invalid "
                                           "username/password; logon denied\r\n"},
         "ORA-01017: invalid username/password; logon denied"},
        {{"ORA-1 is not a code; ERROR: relation \"t\" does not exist;\nError while executing\n"},
         "ORA-1 is not a code; ERROR: relation \"t\" does not exist;\nError while executing"},
        {{"could not connect", "could not connect", "timeout expired"},
         "could not connect\ntimeout expired"},
        {{}, ""},
    };
    for (const auto& [records, expected] : cases)
        EXPECT_EQ(serverMessage(records), expected);
}

TEST(OdbcErrorTest, StripsEchoedPwdValuesAndWithholdsMessagesThatStillHoldThePassword) {
    const std::string password = "s3c}r;t";
    const std::pair<std::string, std::string> cases[] = {
        {"DSN=x;UID=a;PWD={s3c}}r;t};Port=1", "DSN=x;UID=a;PWD=********;Port=1"},
        {"connect string: uid=a;pwd=other;x=1", "connect string: uid=a;pwd=********;x=1"},
        {"PWD={unclosed", "PWD=********"},
        {"[Ora]ORA-01017: login failed for s3c}r;t",
         "ORA-01017 (the message is withheld: it holds the password)"},
        {"login failed for {s3c}}r;t}",
         "The message of this error is withheld: it holds the password"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto& [message, expected] : cases)
        EXPECT_EQ(withoutPassword(message, password), expected);
    EXPECT_EQ(withoutPassword("ORA-01017: invalid username/password", "in"),
              "ORA-01017 (the message is withheld: it holds the password)");
}

// Each case writes its own driver list, so the route is chosen from what it installs.
class ProviderChoiceTest : public ::testing::Test {
protected:
    void install(const std::string& odbcinst) {
        ASSERT_TRUE(folder_.isValid());
        std::filesystem::path path = folder_.path().toStdString();
        std::ofstream(path / "odbcinst.ini") << odbcinst;
        std::ofstream(path / "odbc.ini") << "";
        testing::useOdbcSettings(path);
    }

    static std::string failure(const std::string& connectionString) {
        try {
            openConnection(connectionString);
        } catch (const upgrade::DatabaseError& error) {
            return error.what();
        }
        return "(connected)";
    }

    QTemporaryDir folder_;
};

TEST_F(ProviderChoiceTest, OracleProviderWithoutDataSourceOrDriverCannotResolveTheName) {
    install("[PostgreSQL Unicode]\nDriver=/nonexistent/psqlodbcw.so\n");
    for (const char* provider : {"MSDAORA.1", "msdaora", "OraOLEDB.Oracle", "ORAOLEDB.ORACLE"})
        EXPECT_EQ(failure(buildConnectionString(provider, "pw", "APP", "dbhost:1521/ORCL")),
                  "ORA-12154: TNS:could not resolve the connect identifier specified")
            << provider;
}

// The kind travels as data, so a front-end can say which of these it was.
TEST_F(ProviderChoiceTest, FailuresToldApartByKind) {
    install("[PostgreSQL Unicode]\nDriver=/nonexistent/psqlodbcw.so\n");
    const testing::TestDatabase database("APP", "secret");
    const std::string folder = folder_.path().toStdString();
    std::ofstream(folder + "/notes.txt") << "not a database at all";
    std::ofstream(folder + "/empty.db");
    std::filesystem::create_symlink(folder + "/gone.db", folder + "/dangling.db");
    std::filesystem::create_symlink(database.path(), folder + "/link.db");
    std::filesystem::create_directory(folder + "/folder.db");
    ASSERT_EQ(::mkfifo((folder + "/pipe.db").c_str(), 0600), 0);

    using upgrade::ConnectFailure;
    struct Case {
        const char* intent;
        std::string dataSource, password;
        ConnectFailure expected;
    };
    const Case cases[] = {
        {"missing file with the usual extension", folder + "/gone.db", "pw",
         ConnectFailure::FileMissing},
        {"missing file in a folder that exists", folder + "/gone", "pw",
         ConnectFailure::FileMissing},
        {"a text file", folder + "/notes.txt", "pw", ConnectFailure::NotADatabase},
        {"an empty file", folder + "/empty.db", "pw", ConnectFailure::NotADatabase},
        {"a text file and an empty password", folder + "/notes.txt", "",
         ConnectFailure::NotADatabase},
        {"a link to nothing", folder + "/dangling.db", "pw", ConnectFailure::SymbolicLink},
        {"a link to the database", folder + "/link.db", "pw", ConnectFailure::SymbolicLink},
        {"a folder", folder + "/folder.db", "pw", ConnectFailure::Folder},
        {"a pipe", folder + "/pipe.db", "pw", ConnectFailure::NotAPlainFile},
        {"a net service name and no Oracle driver", "ORCL", "pw", ConnectFailure::NoOracleRoute},
        {"an EZConnect string and no Oracle driver", "dbhost:1521/ORCL", "pw",
         ConnectFailure::NoOracleRoute},
        {"a wrong password", database.path().string(), "wrong", ConnectFailure::CredentialsRefused},
        {"an empty password", database.path().string(), "", ConnectFailure::CredentialsRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.intent);
        try {
            openConnection(buildConnectionString("MSDAORA.1", c.password, "APP", c.dataSource));
            ADD_FAILURE() << "connected";
        } catch (const upgrade::ConnectError& error) {
            EXPECT_EQ(error.failure(), c.expected) << error.what();
            EXPECT_FALSE(std::string(error.what()).empty());
        }
    }
}

TEST_F(ProviderChoiceTest, OracleProviderHandsTheDataSourceToAnInstalledOracleDriver) {
    // The library does not exist: the driver manager's refusal shows which driver was chosen.
    install("[PostgreSQL Unicode]\nDriver=/nonexistent/psqlodbcw.so\n"
            "[Oracle 19 ODBC driver]\nDriver=/nonexistent/libsqora.so.19.1\n");
    std::string message = failure(buildConnectionString("MSDAORA.1", "pw;x}", "APP", "db/ORCL"));
    EXPECT_NE(message.find("/nonexistent/libsqora.so.19.1"), std::string::npos) << message;
    EXPECT_EQ(message.find("pw;x}"), std::string::npos);
}

TEST_F(ProviderChoiceTest, UnknownProviderIsNamedInTheMessage) {
    install("");
    EXPECT_EQ(failure(buildConnectionString("SQLOLEDB", "pw", "APP", "ORCL")),
              "Provider cannot be found: \"SQLOLEDB\" (known providers: MSDAORA.1, "
              "OraOLEDB.Oracle, MSDASQL)");
    EXPECT_EQ(failure("Password=pw;User ID=APP"), "The connection string names no provider");
}

} // namespace
} // namespace dbupdate::provider
