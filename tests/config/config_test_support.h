// Shared pieces of the product record's tests: the skin's shipped labels
// behind a lookup that counts its use, and reading the trace file.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/configure.h"

namespace configtest {

inline constexpr int kDownloaderId = 135;
inline constexpr int kLanguageId = 1033;
inline constexpr int kSiteId = 124;

// The values of resources/skin/configure/configure.xml.
inline std::map<std::string, std::string> shippedLabels() {
    return {
        {"Downloader_id", "135"},
        {"Software_id", "0"},
        {"Site_id", "124"},
        {"Language_id", "1033"},
        {"Software_name", "Quornhaven Oskra"},
        {"Software_version", "1.0.0.0"},
        {"Process_name", "NetFrameCheck.exe"},
        {"Download_url", "http://download.quornhaven.com/Brevantio_oskra.exe"},
        {"Extra_download_url", "https://www.quornhaven.com/downloads/extra/Brevantio_oskra.exe"},
        {"Install_url", ""},
        {"Banner_url", ""},
        {"Licensefile_url", ""},
        {"Md5", ""},
        {"Filesize", ""},
        {"Cnet_download_url", ""},
        {"Md5_extra", ""}};
}

// A different value for every label, so that each field shows where it came from.
inline std::map<std::string, std::string> distinctLabels() {
    return {{"Downloader_id", "1"},
            {"Software_id", "2"},
            {"Site_id", "3"},
            {"Language_id", "4"},
            {"Software_name", "name"},
            {"Software_version", "version"},
            {"Process_name", "process"},
            {"Install_url", "install"},
            {"Download_url", "download"},
            {"Extra_download_url", "extra"},
            {"Banner_url", "banner"},
            {"Licensefile_url", "licence"},
            {"Md5", "md5"},
            {"Filesize", "5000000000"},
            {"Md5_extra", "md5 extra"},
            {"Cnet_download_url", "cnet"}};
}

// A label lookup over values; *asked counts the names looked up.
struct Labels {
    std::map<std::string, std::string> values = shippedLabels();
    std::shared_ptr<int> asked = std::make_shared<int>(0);

    CConfigure::LabelLookup lookup() const {
        return [values = values, asked = asked](std::string_view name) {
            ++*asked;
            const auto found = values.find(std::string(name));
            return found == values.end() ? std::string() : found->second;
        };
    }
};

// What every answer that is taken holds: the product's name and its address.
inline const std::string kNamingElements =
    "<Software_name>Oskra</Software_name><Download_url>http://a/x.exe</Download_url>";

// An answer that names the product, with the test's own elements after.
inline std::string namedAnswer(const std::string& elements = {}) {
    return "<r>" + kNamingElements + elements + "</r>";
}

// A portal's sign-in page: well-formed XML, and no product configuration.
inline const std::string kSignInPage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Sign in</title></head>"
    "<body><form action=\"/login\" method=\"post\"><input name=\"user\"/>"
    "<input type=\"password\" name=\"password\"/></form></body></html>";

// Well-formed answers that do not name a product, each counted as no answer.
inline std::vector<std::string> answersNamingNoProduct() {
    return {
        kSignInPage,
        "<r/>",
        "<r><Software_name>Oskra</Software_name><Md5>m</Md5></r>",
        "<r><Download_url>http://a/x.exe</Download_url><Site_id>7</Site_id></r>",
        "<r><Software_name> \t</Software_name><Download_url>http://a/x.exe</Download_url></r>",
        "<r><Software_name>Oskra</Software_name><Download_url/></r>",
        // The later occurrence is the one that counts.
        "<r>" + kNamingElements + "<Software_name></Software_name></r>",
        // Only the root's own children with the exact names count.
        "<r><software_name>Oskra</software_name><DOWNLOAD_URL>http://a/x.exe</DOWNLOAD_URL></r>",
        "<r><wrap>" + kNamingElements + "</wrap></r>",
    };
}

inline std::vector<std::string> readLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace configtest
