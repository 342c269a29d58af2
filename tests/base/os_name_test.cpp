#include <gtest/gtest.h>

#include "base/funtion_impl.h"

namespace {

TEST(OsName, HostFacts) {
    EXPECT_EQ(FuntionImpl::IsWow64(), sizeof(void*) == 8);  // true for the 64-bit build
    EXPECT_FALSE(FuntionImpl::GetOSName().empty());         // the build machine has os-release
}

}  // namespace
