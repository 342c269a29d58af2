// libFuzzer target for the configuration service's XML answer, read into
// the product record as the window does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/configure.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string answer(reinterpret_cast<const char*>(data), size);
    CConfigure record(135, 1033, 124, nullptr, {});
    record.serverAnswer = answer.c_str();
    if (record.LoadFromXml() == 1) record.printContent();
    return 0;
}
