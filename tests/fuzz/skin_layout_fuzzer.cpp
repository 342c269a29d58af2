// libFuzzer target for the skin as a damaged executable could carry it. The
// first byte picks how the rest is used: as layout XML (with includes of
// itself and of another file), or as the zip archive of the whole package,
// whose files are then read as layouts.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "fuzz_support.h"
#include "skin/data/layout_document.h"

namespace {

void readLayout(const skin::SkinPackage& package, std::string_view path) {
    std::string error;
    if (const auto root = skin::loadLayout(package, path, error)) {
        (void)skin::findByName(*root, "install_page");
        (void)root->attributeOr("size", "");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0) {
        const auto package = skin::SkinPackage::fromFiles(
            {{"fuzzed.xml", rest}, {"other.xml", "<Label name=\"x\" text=\"y\"/>"}});
        readLayout(*package, "fuzzed.xml");
        return 0;
    }
    std::string error;
    const auto package = skin::SkinPackage::fromArchive(
        std::span(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size()), error);
    if (!package) return 0;
    for (const auto& path : package->paths()) {
        if (path.ends_with(".xml")) readLayout(*package, path);
    }
    return 0;
}
