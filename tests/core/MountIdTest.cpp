#include <fcntl.h>
#include <gtest/gtest.h>

#include "core/FileStat.hpp"

namespace sorvane {
namespace {

// Crossing checks rely on the kernel reporting mount ids; /proc is always its own mount.
TEST(FileStat, CarriesTheMountIdSoBindMountsCanBeTold) {
    const auto root = statAt(AT_FDCWD, "/");
    const auto proc = statAt(AT_FDCWD, "/proc");
    ASSERT_TRUE(root && proc);
    EXPECT_NE(root->mountId, 0U);
    EXPECT_NE(proc->mountId, 0U);
    EXPECT_NE(root->mountId, proc->mountId);
}

} // namespace
} // namespace sorvane
