// dbupdate-cli --trace against a real embedded database: what may be at the trace's name, when
// the file is written, and a trace that cannot be written.
#include "cli/ConsoleUpgrade.h"
#include "provider/ConnectionFactory.h"
#include "tests/settings/support/SettingsFile.h"
#include "tests/support/TestDatabase.h"
#include "upgrade/RunLock.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace dbupdate::cli {
namespace {

namespace fs = std::filesystem;
using settings::Setting;

struct Output {
    int status = -1;
    std::string err;
};

std::string contentOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void write(const fs::path& file, const std::string& content) {
    std::ofstream(file, std::ios::binary) << content;
}

// A connection whose run lock another upgrade holds.
class LockedConnection : public upgrade::Connection {
public:
    explicit LockedConnection(std::unique_ptr<upgrade::Connection> inner)
        : inner_(std::move(inner)) {}
    void execute(const std::string& sql) override { inner_->execute(sql); }
    std::unique_ptr<upgrade::Cursor> open(const std::string& sql) override {
        return inner_->open(sql);
    }
    upgrade::RunLock lockForUpgrade(std::chrono::seconds) override {
        throw upgrade::AnotherUpgradeRunning();
    }

private:
    std::unique_ptr<upgrade::Connection> inner_;
};

class Trace : public ::testing::Test {
protected:
    // The schema is empty: a run that starts stops at its first probe with ORA-00942, after
    // it took its lock and wrote its first lines.
    Output run(const QStringList& options, bool locked = false) {
        testing::SettingsFile settings;
        settings.write({{Setting::DataSource, QString::fromStdString(database.path().string())},
                        {Setting::User, QStringLiteral("APP")},
                        {Setting::Remember, QStringLiteral("0")}});
        std::ostringstream out;
        std::ostringstream err;
        settings::ConnectionOpener opener = provider::openConnection;
        if (locked)
            opener =
                [](const std::string& connectionString) -> std::unique_ptr<upgrade::Connection> {
                return std::make_unique<LockedConnection>(
                    provider::openConnection(connectionString));
            };
        const ConsoleUpgrade program({
            .store = settings.store(),
            .opener = opener,
            .run = schema::UpgradeRun::full(),
            .environmentPassword = [] { return std::optional(QStringLiteral("pw")); },
            .terminalPassword = [] { return std::nullopt; },
            .out = out,
            .err = err,
            .openPrivateDatabase = provider::openPrivateDatabase,
        });
        const int status = program.run(QStringList{QStringLiteral("dbupdate-cli")} + options);
        return {status, err.str()};
    }

    static QString name(const fs::path& file) { return QString::fromStdString(file.string()); }

    testing::TestDatabase database{"APP", "pw"};
    QTemporaryDir folder;
    fs::path here = folder.path().toStdString();
};

TEST_F(Trace, NeverTheDatabaseNorItsFiles) {
    const std::string before = contentOf(database.path());
    const fs::path db = database.path();
    for (const std::string suffix : {"", "-wal", "-shm", "-journal", "-lock", "-mj0123"}) {
        SCOPED_TRACE(suffix);
        const fs::path side = db.string() + suffix;
        const bool existed = fs::exists(side);
        for (const QStringList& append : {QStringList{}, QStringList{"--trace-append"}}) {
            const Output result = run(QStringList{"--trace", name(side)} + append);
            EXPECT_EQ(result.status, 2);
            EXPECT_NE(result.err.find("the database or one of its files"), std::string::npos)
                << result.err;
        }
        EXPECT_EQ(fs::exists(side), existed);
    }
    // Another spelling of the same name, and a second name of the same file.
    const fs::path spelled = db.parent_path() / "." / db.filename();
    const fs::path linked = here / "trace.txt";
    fs::create_hard_link(db, linked);
    for (const fs::path& other : {spelled, linked}) {
        const Output result = run({"--trace", name(other), "--trace-append"});
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("cannot be used"), std::string::npos) << result.err;
    }
    EXPECT_EQ(contentOf(database.path()), before);
}

TEST_F(Trace, NeverThroughASymbolicLink) {
    const fs::path victim = here / "victim.txt";
    write(victim, "database\tkept");
    const fs::path link = here / "trace.txt";
    fs::create_symlink(victim, link);
    const fs::path dangling = here / "dangling.txt";
    fs::create_symlink(here / "created-through-the-link.txt", dangling);
    for (const fs::path& trace : {link, dangling})
        for (const QStringList& append : {QStringList{}, QStringList{"--trace-append"}}) {
            const Output result = run(QStringList{"--trace", name(trace)} + append);
            EXPECT_EQ(result.status, 2);
            EXPECT_NE(result.err.find("symbolic link"), std::string::npos) << result.err;
        }
    EXPECT_EQ(contentOf(victim), "database\tkept");
    EXPECT_FALSE(fs::exists(here / "created-through-the-link.txt"));
}

TEST_F(Trace, ANewFileIsOwnerOnlyAnOldTraceReplacedAnyOtherFileKeptUnlessAppended) {
    const fs::path trace = here / "trace.txt";
    const mode_t umask = ::umask(022);
    EXPECT_EQ(run({"--trace", name(trace)}).status, 2);
    ::umask(umask);
    struct stat status {};
    ASSERT_EQ(::stat(trace.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    const std::string first = contentOf(trace);
    EXPECT_EQ(first.rfind("database\t", 0), 0u) << first;
    EXPECT_NE(first.find("ORA-00942"), std::string::npos) << first;

    write(trace, first + "database\tan earlier run's last line\n");
    EXPECT_EQ(run({"--trace", name(trace)}).status, 2);
    EXPECT_EQ(contentOf(trace).find("earlier"), std::string::npos);

    const fs::path notes = here / "notes.txt";
    write(notes, "not a trace\n");
    const Output refused = run({"--trace", name(notes)});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--trace-append"), std::string::npos) << refused.err;
    EXPECT_EQ(contentOf(notes), "not a trace\n");

    EXPECT_EQ(run({"--trace", name(notes), "--trace-append"}).status, 2);
    const std::string appended = contentOf(notes);
    EXPECT_EQ(appended.rfind("not a trace\ndatabase\t", 0), 0u) << appended;

    EXPECT_EQ(run({"--trace-append"}).status, 2);
    EXPECT_EQ(run({"--trace", name(here / "missing" / "trace.txt")}).status, 2);
    EXPECT_EQ(run({"--trace", name(here)}).status, 2);
}

TEST_F(Trace, ARunTheLockRefusesLeavesTheEarlierTraceAlone) {
    const fs::path trace = here / "trace.txt";
    run({"--trace", name(trace)});
    const std::string first = contentOf(trace);
    ASSERT_FALSE(first.empty());
    const Output refused = run({"--trace", name(trace)}, true);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("другая программа обновления"), std::string::npos) << refused.err;
    EXPECT_EQ(contentOf(trace), first);
}

TEST_F(Trace, ATraceThatCannotBeWrittenStopsTheRun) {
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Output appended = run({"--trace", "/dev/full", "--trace-append"});
    EXPECT_EQ(appended.status, 2);
    EXPECT_NE(appended.err.find("cannot be written: No space left on device"), std::string::npos)
        << appended.err;
    const Output replaced = run({"--trace", "/dev/full"});
    EXPECT_EQ(replaced.status, 2);
    EXPECT_NE(replaced.err.find("not a regular file"), std::string::npos) << replaced.err;
}

} // namespace
} // namespace dbupdate::cli
