// The record in the program log.
#include <easylogging++.h>

#include "config/configure.h"

namespace {

// The leading phrase of the log entry, chosen by where the values came from.
const char* sourceLine(ConfigSource source) {
    switch (source) {
        case ConfigSource::File:
            return " Configure Load From File! ";
        case ConfigSource::Xml:
            return " Configure Load From XML! ";
        // Covers None and any value outside the enumeration, so the caller never streams a null
        // pointer.
        default:
            return " Configure Load From Nothing! ";
    }
}

}  // namespace

// Writes the values as they stand, loaded or not; state, Downloader_type and downloadUrls are left
// out.
int CConfigure::printContent() const {
    LOG(INFO) << sourceLine(source);
    // Zero and empty values get their line too, so a field that was not filled shows up in the
    // log.
    LOG(INFO) << " [File ContentLength]: " << Filesize;
    LOG(INFO) << " [Downloader Id]: " << Downloader_id;
    LOG(INFO) << " [SoftWare Id]: " << Software_id;
    LOG(INFO) << " [Site Id]: " << Site_id;
    LOG(INFO) << " [Language Id]: " << Language_id;
    LOG(INFO) << " [Software Name]: " << Software_name;
    LOG(INFO) << " [Software Version]: " << Software_version;
    // The captions differ from the member names: this one is Download_url, the address that
    // namesAProduct requires.
    LOG(INFO) << " [Remote Path]: " << Download_url;
    LOG(INFO) << " [MD5 String]: " << Md5;
    LOG(INFO) << " [Process Name]: " << Process_name;
    LOG(INFO) << " [Install Url]: " << Install_url;
    LOG(INFO) << " [Banner Url]: " << Banner_url;
    LOG(INFO) << " [Licensefile Url]: " << Licensefile_url;
    LOG(INFO) << " [Extra Download Url]: " << Extra_download_url;
    LOG(INFO) << " [Cnet Download Url]: " << Cnet_download_url;
    LOG(INFO) << " [MD5 Extra String]: " << Md5_extra;
    return 1;
}
