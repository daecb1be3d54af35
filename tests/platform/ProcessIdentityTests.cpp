// The names a database session reports for the process: its account, computer and program.
#include "platform/ProcessIdentity.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace dbupdate::platform {
namespace {

TEST(ProcessIdentity, NamesTheAccountTheComputerAndTheProgramWithoutItsFolder) {
    EXPECT_FALSE(osUserName().empty());
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    EXPECT_EQ(machineName(), host);
    EXPECT_EQ(programName(), "platform_tests");
}

} // namespace
} // namespace dbupdate::platform
