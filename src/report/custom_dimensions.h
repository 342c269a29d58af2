// The custom dimensions that every analytics hit carries.
#pragma once

#include <cstdint>
#include <string>

namespace report {

// Facts about the build, the machine and the product that describe each hit.
struct ReporterFacts {
    std::string version;        // "%d.%d.%d.%d" of the running executable, may be empty
    std::string osDescription;  // OS name and " 64bit" / " 32bit"
    std::string language;
    std::string country;
};

struct ProductFacts {
    std::int32_t siteId = 0;
    std::string productName;  // UTF-8
    std::string downloadUrl;
};

// Splits a locale name such as "English_United States" at its first "_"
// into language and country; "Unknown" for both when there is no "_".
void splitLocaleName(const std::string& localeName, std::string& language, std::string& country);

// "&cd1=" version "&cd2=" traffic type "&cd3=" channel tag "&cd4=" product
// "&cd5=" country "&cd6=" language "&cd7=" OS, each value form-encoded.
std::string buildCustomDimensions(const ReporterFacts& reporter, const ProductFacts& product);

}  // namespace report
