// Tests of the embedded database's C++ API beyond what the SQL case files cover.
#include "embedded/Database.h"
#include "embedded/OracleError.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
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

    fs::path directory_;
};

TEST_F(DatabaseApi, CreateRefusesAnExistingFile) {
    Database::create(path("a.db"));
    EXPECT_THROW(Database::create(path("a.db")), OracleError);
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
}

} // namespace
} // namespace dbupdate::embedded
