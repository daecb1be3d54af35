// libFuzzer target: each input runs against a scratch embedded database, as one statement or a
// script.
#include "embedded/Database.h"
#include "embedded/EngineSession.h"
#include "embedded/error/EngineError.h"
#include "embedded/storage/SqliteDatabase.h"
#include "sql/ScriptReader.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace dbupdate::embedded;

// One database made at start-up; an input that changed it gets the original content back
// before the next, and one that may have changed the session's settings a new session.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "engine-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        folder_ = pattern;
        const fs::path pristine = folder_ / "pristine.db";
        working_ = folder_ / "working.db";
        Database::create(pristine);
        Database::createUser(pristine, "APP", "app");
        fs::copy_file(pristine, working_);
        pristine_ = std::make_unique<SqliteDatabase>(pristine, false);
        reopen();
    }
    ~Scratch() {
        session_.reset();
        pristine_.reset();
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Runs one statement: as a query when it is one, else as a statement.
    void run(std::string_view sql) {
        try {
            try {
                auto cursor = session_->query(sql);
                std::vector<std::optional<std::string>> row;
                while (cursor->fetch(row)) {
                }
            } catch (const EngineError& error) {
                if (error.kind() != ErrorKind::NotAQuery)
                    throw;
                session_->execute(sql);
            }
        } catch (const EngineError& error) {
            // Ordinary and hostile input alike get Oracle's own errors, never an internal one.
            if (error.kind() == ErrorKind::Internal) {
                std::fprintf(stderr, "%s\n", error.what());
                std::abort();
            }
        }
    }

    void restore(std::string_view input) {
        // What the input left uncommitted holds the write lock the copy needs.
        try {
            session_->execute("ROLLBACK");
        } catch (const OracleError&) {
            std::abort();
        }
        if (mayChangeSession(input))
            reopen();
        else if (sqlite3_total_changes64(handle_) != changesAtOpen_)
            copyPristine();
    }

private:
    // Only ALTER SESSION changes a session's settings.
    static bool mayChangeSession(std::string_view input) {
        constexpr std::string_view word = "SESSION";
        for (std::size_t at = 0; at + word.size() <= input.size(); ++at) {
            std::size_t matched = 0;
            while (matched < word.size() &&
                   std::toupper(static_cast<unsigned char>(input[at + matched])) == word[matched])
                ++matched;
            if (matched == word.size())
                return true;
        }
        return false;
    }

    void reopen() {
        session_.reset();
        auto db = std::make_unique<SqliteDatabase>(working_, false);
        EngineSession::configure(*db);
        db->exec("PRAGMA synchronous = OFF"); // a scratch file: speed over durability
        handle_ = db->handle();
        copyPristine();
        session_ = std::make_unique<EngineSession>(std::move(db), "APP");
        changesAtOpen_ = sqlite3_total_changes64(handle_);
    }

    // The pristine pages over the working file, and a catalog version the session has never
    // seen, so that it reads the catalog again: each below all before, which definitions
    // only ever count up from.
    void copyPristine() {
        sqlite3_backup* backup = sqlite3_backup_init(handle_, "main", pristine_->handle(), "main");
        if (!backup || sqlite3_backup_step(backup, -1) != SQLITE_DONE ||
            sqlite3_backup_finish(backup) != SQLITE_OK)
            std::abort();
        --generation_;
        const std::string bump = "UPDATE ora_meta SET value = " + std::to_string(generation_) +
                                 " WHERE name = 'catalog_version'";
        if (sqlite3_exec(handle_, bump.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
            std::abort();
        changesAtOpen_ = sqlite3_total_changes64(handle_);
    }

    fs::path folder_;
    fs::path working_;
    std::unique_ptr<SqliteDatabase> pristine_;
    std::unique_ptr<EngineSession> session_;
    sqlite3* handle_ = nullptr;
    std::int64_t changesAtOpen_ = 0;
    std::int64_t generation_ = 0;
};

Scratch* scratch = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Scratch instance;
    scratch = &instance;
    return 0;
}

// Text of one line runs as one statement, text of several as a script: both ways, each input
// costs one run.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\n') == std::string::npos) {
        scratch->run(text);
    } else {
        std::istringstream script(text);
        dbupdate::sql::ScriptReader reader(script);
        try {
            while (auto statement = reader.next())
                scratch->run(statement->text);
        } catch (const dbupdate::sql::ScriptReader::Unterminated&) {
        }
    }
    scratch->restore(text);
    return 0;
}
