#include "base/tls_trust.h"

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace base {

namespace {

std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The system bundle and the further authorities as one PEM text: a handle
// takes a single bundle. Read once per pair, for every handle after.
const std::string& combinedBundle(const std::filesystem::path& systemFile,
                                  const std::string& extraCaFile) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::string> bundles;
    std::lock_guard lock(mutex);
    auto& bundle = bundles[{systemFile.string(), extraCaFile}];
    if (bundle.empty()) {
        if (!systemFile.empty()) bundle = fileText(systemFile) + "\n";
        bundle += fileText(extraCaFile);
    }
    return bundle;
}

}  // namespace

CURLcode trustCertificates(CURL* handle, const std::optional<platform::CaCertificates>& system,
                           const std::string& extraCaFile) {
    if (system && !system->directory.empty()) {
        const CURLcode result = curl_easy_setopt(handle, CURLOPT_CAPATH, system->directory.c_str());
        if (result != CURLE_OK) return result;
    }
    if (!extraCaFile.empty()) {
        const std::string& bundle = combinedBundle(system ? system->file : "", extraCaFile);
        curl_blob blob{const_cast<char*>(bundle.data()), bundle.size(), CURL_BLOB_COPY};
        return curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (system && !system->file.empty())
        return curl_easy_setopt(handle, CURLOPT_CAINFO, system->file.c_str());
    return CURLE_OK;
}

}  // namespace base
