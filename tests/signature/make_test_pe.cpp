// Writes a tiny valid PE image for the signing fixtures.
//   make_test_pe pe32|pe32plus FILE
#include <cstdio>
#include <fstream>
#include <string>

#include "support/pe_builder.h"

// Exits with 0 when the image was written, 1 when the output failed and 2 on wrong usage.
int main(int argc, char** argv) {
    // A wrong argument count leaves kind empty and so ends in the usage branch, before argv[2] is
    // read.
    const std::string kind = argc == 3 ? argv[1] : "";
    if (kind != "pe32" && kind != "pe32plus") {
        std::fputs("usage: make_test_pe pe32|pe32plus FILE\n", stderr);
        return 2;
    }
    const auto pe = testsupport::buildPe(
        kind == "pe32" ? testsupport::PeKind::Pe32 : testsupport::PeKind::Pe32Plus,
        testsupport::PeVersion{1, 0, 0, 1});
    std::ofstream out(argv[2], std::ios::binary);
    out.write(pe.bytes.data(), static_cast<std::streamsize>(pe.bytes.size()));
    return out ? 0 : 1;
}
