// The configuration service's answer for the shipped product, with further
// elements of the test's own.
#pragma once

#include <string>

namespace testsupport {

inline std::string productAnswer(const std::string& extraElements = {}) {
    return "<Downloader><Downloader_id>135</Downloader_id><Site_id>124</Site_id>"
           "<Software_name>Quornhaven Oskra</Software_name>"
           "<Software_version>1.0.0.0</Software_version>"
           "<Download_url>http://download.quornhaven.com/Brevantio_oskra.exe</Download_url>"
           "<Extra_download_url>https://www.quornhaven.com/downloads/extra/"
           "Brevantio_oskra.exe</Extra_download_url>" +
           extraElements + "</Downloader>";
}

}  // namespace testsupport
