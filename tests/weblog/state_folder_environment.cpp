// Keeps the client's cookie file out of the real user's state folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "support/temp_dir.h"

namespace {

class StateFolder : public ::testing::Environment {
  public:
    void SetUp() override { setenv("XDG_STATE_HOME", folder.path().c_str(), 1); }

    testsupport::TempDir folder;
};

[[maybe_unused]] ::testing::Environment* const g_stateFolder =
    ::testing::AddGlobalTestEnvironment(new StateFolder);

}  // namespace
