// The built product starts without a display and ends with status 0.
#include <gtest/gtest.h>

#include "support/program_process.h"
#include "support/temp_dir.h"

namespace {

using namespace std::chrono_literals;

TEST(ProductProgram, StartsOffscreenAndQuitsCleanly) {
    testsupport::TempDir runtime;
    const auto result = testsupport::runProgram(
        QH_DEMO_PRODUCT, {"--quit-after-ms", "200"},
        {{"QT_QPA_PLATFORM", "offscreen"}, {"XDG_RUNTIME_DIR", runtime.path().string()}}, 60s);
    EXPECT_EQ(result.exitCode, 0);
}

}  // namespace
