// libFuzzer target for a language file of the skin: its groups and texts as
// the windows look them up, and the printf templates some texts carry.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/printf_template.h"
#include "fuzz_support.h"
#include "install/language_texts.h"
#include "skin/data/language_table.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string file(reinterpret_cast<const char*>(data), size);
    const auto package =
        skin::SkinPackage::fromFiles({{"language/" + std::string(skin::kLanguages[0].file), file}});
    for (const char* group :
         {"install_page", "message_page", "accessibility", "proxy_sign_in", "network_cause"}) {
        const auto texts = install::languageGroup(*package, 0, group);
        if (!texts) continue;
        for (const auto& [key, text] : *texts) {
            (void)install::textIn(*texts, key);
            (void)base::formatWithDouble(text, 1234.5);
            (void)base::formatWithString(text, "C:/Program Files");
            (void)base::formatWithInt(text, 503);
            (void)base::formatWithTwoInts(text, 2, 3);
        }
    }
    return 0;
}
