/*
 * Reads the version back from the running test executable and compares its four parts with the
 * constants it was built with.
 */
#include <gtest/gtest.h>

#include "base/settings_defaults.h"
#include "platform/file_version.h"

namespace {

TEST(VersionStamp, TheExecutableCarriesTheBuildVersion) {
    using namespace base::defaults;
    const platform::FileVersion expected{kVersionMajor, kVersionMinor, kVersionPatch,
                                         kVersionTweak};
    EXPECT_EQ(platform::readFileVersion("/proc/self/exe"), expected);
}

}  // namespace
