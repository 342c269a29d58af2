// Widgets need one QApplication for the whole run; tests run without a display.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "support/loopback_services.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testsupport::keepServicesOnLoopback();
    QApplication app(argc, argv);
    // Closing a test's last window would post a quit that ends every later
    // modal loop at once.
    QApplication::setQuitOnLastWindowClosed(false);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
