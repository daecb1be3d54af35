// A password copy kept beside its WipedOnExit, as the ODBC connection keeps the one it blots
// out of driver messages, leaves no byte of it in memory once its holder is gone.
#include "common/SecretWipe.h"
#include "tests/support/MemoryCopies.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace dbupdate {
namespace {

// The connection's layout: the copy, then its wipe; a refused connect throws from the
// constructor, after the copy was made.
class PasswordHolder {
public:
    PasswordHolder(const std::string& password, bool refused) : password_(password) {
        if (refused)
            throw std::runtime_error("ORA-01017: invalid username/password; logon denied");
    }

private:
    std::string password_;
    WipedOnExit passwordWiped_{password_};
};

TEST(KeptPasswordCopy, IsWipedWhenItsHolderClosesOrFailsToOpen) {
    if (!testing::memoryScanIsPractical())
        GTEST_SKIP() << "the sanitizer's shadow memory is too large to scan";
    // A short password sits inside the holder, a long one in a buffer of its own. The holder
    // stays in heap memory the test owns, and the long buffer has a size that nothing of the
    // scan asks for, so that a copy only let go stays where the scan finds it.
    struct Case {
        const char* name;
        std::size_t filler;
        bool refused;
    };
    for (const Case& c : {Case{"short, closed", 0, false}, Case{"short, refused", 0, true},
                          Case{"long, closed", 700, false}, Case{"long, refused", 700, true}}) {
        SCOPED_TRACE(c.name);
        const std::string marker =
            "K" + std::to_string(::getpid() % 100000) + (c.refused ? "-rfsd" : "-clsd");
        std::string password(c.filler, 'f');
        password += marker;
        ASSERT_EQ(c.filler == 0, password.size() < sizeof(std::string)) << "not the layout meant";

        auto holder = std::make_unique<std::optional<PasswordHolder>>();
        if (c.refused) {
            EXPECT_THROW(holder->emplace(password, true), std::runtime_error);
            wipeSecret(password);
        } else {
            holder->emplace(password, false);
            wipeSecret(password);
            EXPECT_EQ(testing::copiesInMemory(marker), 1) << "the holder's copy is not found";
            holder->reset();
        }
        EXPECT_EQ(testing::copiesInMemory(marker), 0);
    }
}

} // namespace
} // namespace dbupdate
