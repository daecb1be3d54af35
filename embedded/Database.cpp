// Creating embedded databases and their users, and logging on to them.
#include "Database.h"

#include "Catalog.h"
#include "EngineError.h"
#include "EngineSession.h"
#include "PasswordHash.h"
#include "SqliteError.h"
#include "parse/TokenStream.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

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
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && (i == 0 || (!digit && c != '_' && c != '$' && c != '#')))
            return std::nullopt;
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (TokenStream::isReserved(upper))
        return std::nullopt;
    return upper;
}

// What the first 100 bytes of an SQLite file say of it.
struct SqliteHeader {
    bool valid = false;
    bool truncated = false;   // begins as one but ends within the header
    std::uintmax_t bytes = 0; // page size times page count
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
    const std::uintmax_t pages =
        std::uintmax_t{header[28]} << 24 | header[29] << 16 | header[30] << 8 | header[31];
    result.bytes = pageSize * pages;
    return result;
}

// Opens an existing engine database without changing it. Each reason it cannot has its own
// error: ORA-27037 missing, ORA-27041 not a plain file (a symbolic link, a folder),
// ORA-27047 truncated or damaged, ORA-27040 its folder takes no journal files, ORA-27048 not
// an engine database.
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
    if (fs::file_size(file, error) < header.bytes)
        throw EngineError(ErrorKind::FileTruncated);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    if (::access(folder.c_str(), W_OK) != 0)
        throw EngineError(ErrorKind::FileCreate);
    std::unique_ptr<SqliteDatabase> db;
    try {
        db = std::make_unique<SqliteDatabase>(file, false);
        EngineSession::configure(*db);
        if (!Catalog::hasSchema(*db))
            throw EngineError(ErrorKind::NotADatabase);
    } catch (const SqliteError& failure) {
        const int primary = failure.code() & 0xFF;
        throw EngineError(primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB
                              ? ErrorKind::FileTruncated
                          : primary == SQLITE_CANTOPEN ? ErrorKind::FileCreate
                                                       : ErrorKind::NotADatabase);
    }
    return db;
}

} // namespace

void Database::create(const std::filesystem::path& file) {
    // Built under a temporary name beside it and linked into place whole, so that a creation
    // killed half-way leaves no file under the name.
    std::error_code exists;
    if (std::filesystem::exists(std::filesystem::symlink_status(file, exists)))
        throw EngineError(ErrorKind::FileExists);
    std::string building = file.string() + ".creating-XXXXXX";
    const int fd = ::mkostemp(building.data(), O_CLOEXEC);
    if (fd < 0)
        throw EngineError(ErrorKind::FileOpen);
    // The file holds password hashes: owner only, whatever the umask. SQLite gives its
    // journal and WAL files the mode of the database file.
    const bool restricted = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0;
    ::close(fd);
    auto removeBuilding = [&] {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(building + suffix, ignored);
    };
    try {
        if (!restricted)
            throw EngineError(ErrorKind::FileOpen);
        {
            SqliteDatabase db(building, false);
            EngineSession::configure(db);
            db.exec("PRAGMA journal_mode = WAL");
            db.exec("BEGIN IMMEDIATE");
            Catalog::createSchema(db);
            db.exec("COMMIT");
        }
        // link() refuses an existing name, as O_EXCL did; the closed database has no WAL left.
        if (::link(building.c_str(), file.c_str()) != 0)
            throw EngineError(errno == EEXIST ? ErrorKind::FileExists : ErrorKind::FileOpen);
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
    Catalog catalog(*db);
    try {
        db->exec("BEGIN IMMEDIATE");
        if (catalog.userExists(*name)) {
            db->rollback();
            throw EngineError(ErrorKind::UserExists, {*name});
        }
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
    try {
        if (name)
            hash = Catalog(*db).passwordHash(*name);
    } catch (const SqliteError&) {
        throw EngineError(ErrorKind::ResourceBusy);
    }
    // An unknown user costs the same time as a wrong password.
    const bool valid = PasswordHash::verify(hash.value_or(PasswordHash::decoy()), password);
    if (!hash || !valid)
        throw EngineError(ErrorKind::InvalidLogon);
    return std::make_unique<EngineSession>(std::move(db), *name);
}

} // namespace dbupdate::embedded
