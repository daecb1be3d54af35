// Times a sign-in to the embedded engine next to one password hash: a known user with the right
// or a wrong password, and an unknown user, should each cost one hash, no more.
#include "embedded/Database.h"
#include "embedded/error/OracleError.h"
#include "platform/ProcessId.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <sodium.h>

namespace {

namespace fs = std::filesystem;
using dbupdate::embedded::Database;

// A database with the user APP, removed when the program ends.
class SignInDatabase {
public:
    SignInDatabase()
        : folder_(
              fs::temp_directory_path() /
              ("dbupdate-bench-signin-" + std::to_string(dbupdate::platform::currentProcessId()))) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Database::create(file());
        Database::createUser(file(), "APP", "correct horse");
    }
    ~SignInDatabase() { fs::remove_all(folder_); }
    SignInDatabase(const SignInDatabase&) = delete;
    SignInDatabase& operator=(const SignInDatabase&) = delete;

    fs::path file() const { return folder_ / "signin.db"; }

private:
    fs::path folder_;
};

const SignInDatabase& database() {
    static const SignInDatabase instance;
    return instance;
}

// The reference: verifying one hash made with the limits the engine uses.
void BM_OnePasswordHash(benchmark::State& state) {
    if (sodium_init() < 0)
        state.SkipWithError("libsodium initialisation failed");
    char hash[crypto_pwhash_STRBYTES];
    const std::string password = "correct horse";
    if (crypto_pwhash_str(hash, password.data(), password.size(),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        state.SkipWithError("out of memory");
    for (auto _ : state)
        benchmark::DoNotOptimize(crypto_pwhash_str_verify(hash, password.data(), password.size()));
}
BENCHMARK(BM_OnePasswordHash)->Unit(benchmark::kMillisecond);

void signIn(benchmark::State& state, const char* user, const char* password, bool succeeds) {
    const fs::path file = database().file();
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(Database::logon(file, user, password));
            if (!succeeds)
                state.SkipWithError("the logon was expected to fail");
        } catch (const dbupdate::embedded::OracleError&) {
            if (succeeds)
                state.SkipWithError("the logon was expected to succeed");
        }
    }
}

void BM_SignInKnownUser(benchmark::State& state) {
    signIn(state, "APP", "correct horse", true);
}
void BM_SignInWrongPassword(benchmark::State& state) {
    signIn(state, "APP", "wrong", false);
}
void BM_SignInUnknownUser(benchmark::State& state) {
    signIn(state, "NOBODY", "correct horse", false);
}
BENCHMARK(BM_SignInKnownUser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignInWrongPassword)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SignInUnknownUser)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
