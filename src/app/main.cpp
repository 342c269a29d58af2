/*
 * Passes the command line on; main returns 0 after runSetup returns.
 */
#include "app/setup_entry.h"

int main(int argc, char** argv) {
    app::runSetup(argc, argv);
}
