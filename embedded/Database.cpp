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
#include "platform/OwnerOnlyFile.h"

#include <cstring>
#include <fstream>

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

bool hasSqliteHeader(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char header[16] = {};
    in.read(header, sizeof header);
    return in.gcount() == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0;
}

// Opens an existing engine database; ORA-27041 when it cannot be opened, ORA-27048 when it
// is not one.
std::unique_ptr<SqliteDatabase> openDatabase(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        throw EngineError(ErrorKind::FileOpen);
    if (!hasSqliteHeader(file))
        throw EngineError(ErrorKind::NotADatabase);
    std::unique_ptr<SqliteDatabase> db;
    try {
        db = std::make_unique<SqliteDatabase>(file, false);
        EngineSession::configure(*db);
        if (!Catalog::hasSchema(*db))
            throw EngineError(ErrorKind::NotADatabase);
        StoredFormUpgrade::apply(*db);
    } catch (const SqliteError&) {
        throw EngineError(ErrorKind::NotADatabase);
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
    // The file holds password hashes. On POSIX, SQLite gives its journal and WAL files the
    // mode of the database file.
    switch (platform::createOwnerOnlyFile(file)) {
    case platform::OwnerOnlyCreation::Created:
        break;
    case platform::OwnerOnlyCreation::AlreadyExists:
        throw EngineError(ErrorKind::FileExists);
    case platform::OwnerOnlyCreation::Failed:
        throw EngineError(ErrorKind::FileOpen);
    }
    try {
        SqliteDatabase db(file, false);
        EngineSession::configure(db);
        db.exec("PRAGMA journal_mode = WAL");
        db.exec("BEGIN IMMEDIATE");
        Catalog::createSchema(db);
        StoredFormUpgrade::markCurrent(db);
        db.exec("COMMIT");
    } catch (...) {
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"})
            std::filesystem::remove(file.string() + suffix, ignored);
        throw EngineError(ErrorKind::FileOpen);
    }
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
