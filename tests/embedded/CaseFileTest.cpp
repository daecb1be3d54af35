// Runs each scripted case file under cases/ against a fresh embedded database.
//
// A case file is a list of blocks separated by blank lines; "#" starts a comment line.
//   statement ok                  the SQL on the following lines must succeed
//   statement error ORA-…         the SQL must fail with exactly this line
//   query [columns]               the SQL, then "----", then the expected rows, one per
//                                 line, fields joined by "|", NULL for NULL; with
//                                 "columns" the first expected line is the column names
//   user NAME PASSWORD            creates a user ('' is the empty password)
//   connect NAME PASSWORD [error ORA-…]   logs on (or must fail so)
//   reopen                        closes the session and logs on again as the same user
//   session NAME                  goes on in the session NAME, logged on as the current user
//                                 when first named; the first session is called "main"
//   close NAME                    logs off the session NAME, which is not the current one
//   env NAME VALUE / unsetenv NAME       environment for later logons
// Every file starts connected as APP (password "app").
#include "embedded/Database.h"
#include "embedded/error/OracleError.h"
#include "platform/Environment.h"
#include "platform/ProcessId.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace dbupdate::embedded {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> splitWords(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word == "''" ? "" : word);
    return words;
}

std::string restAfter(const std::string& line, const std::string& marker) {
    const auto at = line.find(marker);
    return at == std::string::npos ? "" : line.substr(at + marker.size());
}

struct Block {
    int line = 0;
    std::string header;
    std::string sql;
    std::vector<std::string> expected;
};

std::vector<Block> readBlocks(const fs::path& file) {
    std::ifstream in(file);
    std::vector<Block> blocks;
    std::string line;
    int number = 0;
    Block current;
    bool inExpected = false;
    auto flush = [&] {
        if (!current.header.empty())
            blocks.push_back(current);
        current = Block{};
        inExpected = false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty()) {
            flush();
            continue;
        }
        if (line[0] == '#' && current.header.empty())
            continue;
        if (current.header.empty()) {
            current.header = line;
            current.line = number;
        } else if (line == "----") {
            inExpected = true;
        } else if (inExpected) {
            current.expected.push_back(line);
        } else {
            current.sql += (current.sql.empty() ? "" : "\n") + line;
        }
    }
    flush();
    return blocks;
}

std::string rowText(const std::vector<std::optional<std::string>>& row) {
    std::string text;
    for (std::size_t i = 0; i < row.size(); ++i)
        text += (i ? "|" : "") + row[i].value_or("NULL");
    return text;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

class CaseRunner {
public:
    explicit CaseRunner(const fs::path& file) : file_(file) {
        directory_ = fs::temp_directory_path() /
                     ("embedded-case-" + std::to_string(platform::currentProcessId()) + "-" +
                      file.stem().string());
        fs::remove_all(directory_);
        fs::create_directories(directory_);
        database_ = directory_ / "test.db";
        Database::create(database_);
        Database::createUser(database_, "APP", "app");
        connect("APP", "app");
    }

    ~CaseRunner() {
        session_.reset();
        others_.clear();
        for (const auto& name : environment_)
            platform::removeEnvironmentVariable(name);
        std::error_code ignored;
        fs::remove_all(directory_, ignored);
    }

    void run() {
        for (const Block& block : readBlocks(file_)) {
            SCOPED_TRACE(file_.filename().string() + ":" + std::to_string(block.line) + ": " +
                         block.header + (block.sql.empty() ? "" : "\n" + block.sql));
            runBlock(block);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }

private:
    void connect(const std::string& user, const std::string& password) {
        session_ = Database::logon(database_, user, password);
        user_ = user;
        password_ = password;
    }

    void switchSession(const std::string& name) {
        others_[current_] = std::move(session_);
        current_ = name;
        auto found = others_.find(name);
        if (found != others_.end() && found->second)
            session_ = std::move(found->second);
        else
            connect(user_, password_);
    }

    void runBlock(const Block& block) {
        const auto words = splitWords(block.header);
        const std::string& verb = words.at(0);
        if (verb == "statement") {
            const std::string expectedError = restAfter(block.header, "statement error ");
            std::string actual = "ok";
            try {
                session_->execute(block.sql);
            } catch (const OracleError& error) {
                actual = error.what();
            }
            EXPECT_EQ(actual, words.at(1) == "ok" ? "ok" : expectedError);
        } else if (verb == "query") {
            std::vector<std::string> actual;
            try {
                auto cursor = session_->query(block.sql);
                if (words.size() > 1 && words[1] == "columns") {
                    std::string heading;
                    for (const auto& name : cursor->columnNames())
                        heading += (heading.empty() ? "" : "|") + name;
                    actual.push_back(heading);
                }
                std::vector<std::optional<std::string>> row;
                while (cursor->fetch(row))
                    actual.push_back(rowText(row));
            } catch (const OracleError& error) {
                actual.push_back(std::string("error: ") + error.what());
            }
            EXPECT_EQ(joined(actual), joined(block.expected));
        } else if (verb == "user") {
            Database::createUser(database_, words.at(1), words.size() > 2 ? words[2] : "");
        } else if (verb == "connect") {
            const std::string expectedError = restAfter(block.header, " error ");
            std::string actual = "ok";
            try {
                connect(words.at(1), words.size() > 2 ? words[2] : "");
            } catch (const OracleError& error) {
                actual = error.what();
            }
            EXPECT_EQ(actual, expectedError.empty() ? "ok" : expectedError);
        } else if (verb == "reopen") {
            session_.reset();
            connect(user_, password_);
        } else if (verb == "session") {
            switchSession(words.at(1));
        } else if (verb == "close") {
            ASSERT_NE(words.at(1), current_) << "close names another session";
            others_.erase(words[1]);
        } else if (verb == "env") {
            platform::setEnvironmentVariable(words.at(1), words.at(2));
            environment_.push_back(words[1]);
        } else if (verb == "unsetenv") {
            platform::removeEnvironmentVariable(words.at(1));
        } else {
            FAIL() << "unknown directive " << verb;
        }
    }

    fs::path file_;
    fs::path directory_;
    fs::path database_;
    std::unique_ptr<Session> session_;
    std::string current_ = "main";
    std::map<std::string, std::unique_ptr<Session>> others_; // the sessions not in use
    std::string user_;
    std::string password_;
    std::vector<std::string> environment_;
};

std::vector<std::string> caseFiles() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(EMBEDDED_CASES_DIR))
        if (entry.path().extension() == ".test")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CaseFile : public ::testing::TestWithParam<std::string> {};

TEST_P(CaseFile, Passes) {
    CaseRunner runner(fs::path(EMBEDDED_CASES_DIR) / (GetParam() + ".test"));
    runner.run();
}

INSTANTIATE_TEST_SUITE_P(Embedded, CaseFile, ::testing::ValuesIn(caseFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

} // namespace
} // namespace dbupdate::embedded
