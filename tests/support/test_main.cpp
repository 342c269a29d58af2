// The main of every test program without windows: GoogleTest's, with the
// service addresses kept on loopback first.
#include <gtest/gtest.h>

#include "support/loopback_services.h"

int main(int argc, char** argv) {
    testsupport::keepServicesOnLoopback();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
