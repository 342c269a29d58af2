#include "base/tls_trust.h"

#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include "base/settings.h"

namespace base {

namespace {

std::optional<std::string> fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// The system bundle and the further authorities as one PEM text: a handle
// takes a single bundle. Read once per pair and kept; nothing when a named
// file cannot be read.
std::optional<std::string> combinedBundle(const std::filesystem::path& systemFile,
                                          const std::string& extraCaFile) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, std::string>, std::optional<std::string>> bundles;
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(systemFile.string(), extraCaFile);
    if (const auto known = bundles.find(key); known != bundles.end()) return known->second;
    std::optional<std::string> bundle = fileText(extraCaFile);
    if (bundle && !systemFile.empty()) {
        const auto system = fileText(systemFile);
        bundle = system ? std::optional(*system + "\n" + *bundle) : std::nullopt;
    }
    bundles.emplace(key, bundle);
    return bundle;
}

}  // namespace

TlsTrust TlsTrust::program() {
    return TlsTrust{platform::tlsCaCertificates(), settings().tlsExtraCa};
}

CURLcode trustCertificates(CURL* handle, const TlsTrust& trust) {
    const auto& system = trust.system;
    const std::string& extraCaFile = trust.extraCaFile;
    if (system && !system->directory.empty()) {
        const CURLcode result = curl_easy_setopt(handle, CURLOPT_CAPATH, system->directory.c_str());
        if (result != CURLE_OK) return result;
    }
    if (!extraCaFile.empty()) {
        auto bundle = combinedBundle(system ? system->file : "", extraCaFile);
        if (!bundle) return CURLE_SSL_CACERT_BADFILE;
        // libcurl copies the blob.
        curl_blob blob{bundle->data(), bundle->size(), CURL_BLOB_COPY};
        return curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &blob);
    }
    if (system && !system->file.empty())
        return curl_easy_setopt(handle, CURLOPT_CAINFO, system->file.c_str());
    return CURLE_OK;
}

}  // namespace base
