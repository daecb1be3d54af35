// Creating embedded databases and their users, and logging on to them.
#include "Database.h"

#include "EngineSession.h"
#include "PasswordHash.h"
#include "SessionClock.h"
#include "common/AsciiCase.h"
#include "embedded/catalog/Catalog.h"
#include "embedded/error/EngineError.h"
#include "embedded/parse/TokenStream.h"
#include "embedded/storage/SqliteError.h"
#include "embedded/storage/StoredFormUpgrade.h"
#include "platform/FilePlacement.h"
#include "platform/OwnerOnlyFile.h"
#include "platform/ProcessId.h"

#include <cstring>
#include <fstream>
#include <string>

namespace dbupdate::embedded {

namespace {

constexpr std::size_t maxUserNameBytes = 30;

// A user name is a plain identifier, stored upper case; nullopt for anything else.
std::optional<std::string> userName(std::string_view name) {
    if (name.empty() || name.size() > maxUserNameBytes)
        return std::nullopt;
    std::string upper;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = isAsciiLetter(c);
        const bool digit = c >= '0' && c <= '9';
        if (!letter && (i == 0 || (!digit && c != '_' && c != '$' && c != '#')))
            return std::nullopt;
        upper += upperAscii(c);
    }
    if (TokenStream::isReserved(upper))
        return std::nullopt;
    return upper;
}

// What the first 100 bytes of an SQLite file say of it.
struct SqliteHeader {
    bool valid = false;
    bool truncated = false;   // begins as one but ends within the header
    std::uintmax_t bytes = 0; // page size times page count, when that count is current
};

SqliteHeader sqliteHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[100] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    SqliteHeader result;
    const bool begins = in.gcount() >= 16 && std::memcmp(header, "SQLite format 3", 16) == 0;
    result.valid = begins && in.gcount() == sizeof header;
    result.truncated = begins && !result.valid;
    const std::uintmax_t pageSize =
        header[16] == 0 && header[17] == 1 ? 65536u : header[16] << 8 | header[17];
    const auto word = [&](int at) {
        return std::uintmax_t{header[at]} << 24 | header[at + 1] << 16 | header[at + 2] << 8 |
               header[at + 3];
    };
    // The page count is current only when the change counter it was written with is the file's.
    if (word(92) == word(24))
        result.bytes = pageSize * word(28);
    return result;
}

// A file beside `file`, named for this process, that nothing held yet; created owner-only.
std::filesystem::path createBuildingFile(const std::filesystem::path& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = file;
        candidate += ".creating-" + std::to_string(platform::currentProcessId()) + "-" +
                     std::to_string(attempt);
        switch (platform::createOwnerOnlyFile(candidate)) {
        case platform::OwnerOnlyCreation::Created:
            return candidate;
        case platform::OwnerOnlyCreation::AlreadyExists:
            continue;
        case platform::OwnerOnlyCreation::Failed:
            break;
        }
        break;
    }
    throw EngineError(ErrorKind::FileOpen);
}

// Opens an existing engine database without changing it. Each reason it cannot has its own
// error: ORA-27037 missing, ORA-27041 not a plain file (a symbolic link, a folder),
// ORA-27047 truncated or damaged, ORA-27040 its folder takes no journal files, ORA-16000 it
// cannot be written, ORA-27048 not an engine database.
std::unique_ptr<SqliteDatabase> openDatabase(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    std::error_code error;
    const auto status = fs::symlink_status(file, error);
    if (!fs::exists(status))
        throw EngineError(ErrorKind::FileMissing);
    if (!fs::is_regular_file(status))
        throw EngineError(ErrorKind::FileOpen);
    const SqliteHeader header = sqliteHeader(file);
    if (!header.valid)
        throw EngineError(header.truncated ? ErrorKind::FileTruncated : ErrorKind::NotADatabase);
    // A run killed inside a checkpoint leaves the new header before the pages that follow it;
    // the write-ahead log still holds them all, and opening completes the checkpoint.
    fs::path log = file;
    log += "-wal";
    const bool logPending = fs::exists(log, error) && fs::file_size(log, error) > 0;
    if (!logPending && fs::file_size(file, error) < header.bytes)
        throw EngineError(ErrorKind::FileTruncated);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (!platform::folderTakesNewFiles(folder))
        throw EngineError(ErrorKind::FileCreate);
    // Opened, a file that cannot be written fails every change, and the journals the engine
    // would make beside it would take its mode and keep it read-only after it is mended.
    if (!platform::fileTakesWrites(file))
        throw EngineError(ErrorKind::ReadOnlyDatabase);
    std::unique_ptr<SqliteDatabase> db;
    try {
        db = std::make_unique<SqliteDatabase>(file, false);
        EngineSession::configure(*db);
        if (!Catalog::hasSchema(*db))
            throw EngineError(ErrorKind::NotADatabase);
        StoredFormUpgrade::apply(*db);
    } catch (const SqliteError& failure) {
        const SqliteFailure kind = failure.failure();
        // An older file is converted on its first open; another session's write can keep
        // that conversion waiting past the timeout, which says nothing about the file.
        if (kind == SqliteFailure::Busy)
            throw EngineError(ErrorKind::ResourceBusy);
        throw EngineError(kind == SqliteFailure::Corrupt || kind == SqliteFailure::NotADatabase
                              ? ErrorKind::FileTruncated
                          : kind == SqliteFailure::CannotOpen ? ErrorKind::FileCreate
                                                              : ErrorKind::NotADatabase);
    }
    return db;
}

// Made once per database (with its first user, or on first need in an older file) and
// stored, so that every logon costs exactly one hash. A database that cannot be written
// makes a fresh one each time.
std::string decoyPasswordHash(SqliteDatabase& db) {
    const std::string now = currentDateText();
    Catalog catalog(db, now);
    if (auto stored = catalog.decoyPasswordHash())
        return *stored;
    std::string decoy = PasswordHash::createDecoy();
    try {
        db.exec("BEGIN IMMEDIATE");
        catalog.storeDecoyPasswordHash(decoy);
        db.exec("COMMIT");
    } catch (const SqliteError&) {
        db.rollback();
    }
    return decoy;
}

} // namespace

void Database::create(const std::filesystem::path& file) {
    // Built under a temporary name beside it and put in place whole, so that a creation
    // killed half-way leaves no file under the name.
    std::error_code exists;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, exists)))
        throw EngineError(ErrorKind::FileExists);
    // The file holds password hashes: owner only. On POSIX, SQLite gives its journal and WAL
    // files the mode of the database file.
    const std::filesystem::path building = createBuildingFile(file);
    auto removeBuilding = [&] {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            std::filesystem::path companion = building;
            companion += suffix;
            std::filesystem::remove(companion, ignored);
        }
    };
    try {
        {
            SqliteDatabase db(building, false);
            EngineSession::configure(db);
            db.exec("PRAGMA journal_mode = WAL");
            db.exec("BEGIN IMMEDIATE");
            Catalog::createSchema(db);
            StoredFormUpgrade::markCurrent(db);
            db.exec("COMMIT");
        }
        // The closed database has no WAL left to carry along.
        switch (platform::placeWithoutReplacing(building, file)) {
        case platform::Placement::Placed:
            break;
        case platform::Placement::NameTaken:
            throw EngineError(ErrorKind::FileExists);
        case platform::Placement::Failed:
            throw EngineError(ErrorKind::FileOpen);
        }
    } catch (const EngineError&) {
        removeBuilding();
        throw;
    } catch (...) {
        removeBuilding();
        throw EngineError(ErrorKind::FileOpen);
    }
    removeBuilding();
}

void Database::verify(const std::filesystem::path& file) {
    openDatabase(file);
}

bool Database::isDatabase(const std::filesystem::path& file) {
    try {
        openDatabase(file);
        return true;
    } catch (const OracleError&) {
        return false;
    }
}

void Database::createUser(const std::filesystem::path& file, std::string_view user,
                          std::string_view password) {
    const auto name = userName(user);
    if (!name)
        throw EngineError(ErrorKind::MissingUserName);
    if (password.empty())
        throw EngineError(ErrorKind::NullPassword);
    const std::string hash = PasswordHash::create(password);
    auto db = openDatabase(file);
    const std::string now = currentDateText();
    Catalog catalog(*db, now);
    try {
        db->exec("BEGIN IMMEDIATE");
        if (catalog.userExists(*name)) {
            db->rollback();
            throw EngineError(ErrorKind::UserExists, {*name});
        }
        if (!catalog.decoyPasswordHash())
            catalog.storeDecoyPasswordHash(PasswordHash::createDecoy());
        catalog.addUser(*name, hash);
        db->exec("COMMIT");
    } catch (const SqliteError& error) {
        db->rollback();
        throw EngineError(ErrorKind::Internal, {"sqlite", error.what()});
    }
}

std::unique_ptr<Session> Database::logon(const std::filesystem::path& file, std::string_view user,
                                         std::string_view password) {
    if (password.empty())
        throw EngineError(ErrorKind::NullPassword);
    auto db = openDatabase(file);
    const auto name = userName(user);
    std::optional<std::string> hash;
    std::string decoy;
    try {
        if (name)
            hash = Catalog(*db, currentDateText()).passwordHash(*name);
        if (!hash)
            decoy = decoyPasswordHash(*db);
    } catch (const SqliteError&) {
        throw EngineError(ErrorKind::ResourceBusy);
    }
    // An unknown user costs the same time as a wrong password.
    const bool valid = PasswordHash::verify(hash ? *hash : decoy, password);
    if (!hash || !valid)
        throw EngineError(ErrorKind::InvalidLogon);
    return std::make_unique<EngineSession>(std::move(db), *name);
}

std::unique_ptr<Session> Database::openPrivate(std::string_view user) {
    const auto name = userName(user);
    if (!name)
        throw EngineError(ErrorKind::MissingUserName);
    try {
        auto db = std::make_unique<SqliteDatabase>(":memory:", true);
        EngineSession::configure(*db);
        db->exec("BEGIN IMMEDIATE");
        Catalog::createSchema(*db);
        // No hash can match this text: the schema is reached only through this session.
        Catalog(*db, currentDateText()).addUser(*name, "!");
        db->exec("COMMIT");
        return std::make_unique<EngineSession>(std::move(db), *name);
    } catch (const SqliteError& error) {
        throw EngineError(ErrorKind::Internal, {"sqlite", error.what()});
    }
}

} // namespace dbupdate::embedded
