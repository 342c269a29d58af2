#include "report/custom_dimensions.h"

#include "base/funtion_impl.h"
#include "base/url_encoding.h"

namespace report {

void splitLocaleName(const std::string& localeName, std::string& language, std::string& country) {
    const auto separator = localeName.find('_');
    if (separator == std::string::npos) {
        language = country = "Unknown";
        return;
    }
    language = localeName.substr(0, separator);
    country = localeName.substr(separator + 1);
}

std::string buildCustomDimensions(const ReporterFacts& reporter, const ProductFacts& product) {
    // The values are encoded so that a product name or a country with a
    // space, "&" or "=" cannot break the hit's form body.
    const std::pair<const char*, std::string> dimensions[] = {
        {"&cd1=", reporter.version},
        {"&cd2=", FuntionImpl::TrafficTypeForSite(product.siteId)},
        {"&cd3=", FuntionImpl::ChannelTagForSite(product.siteId, product.downloadUrl)},
        {"&cd4=", product.productName},
        {"&cd5=", reporter.country},
        {"&cd6=", reporter.language},
        {"&cd7=", reporter.osDescription},
    };
    std::string text;
    for (const auto& [key, value] : dimensions) text += key + base::formEncode(value);
    return text;
}

}  // namespace report
