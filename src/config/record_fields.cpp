/*
 * Ties key names to CConfigure members and stores text through them. One table serves the skin's
 * labels, the other the server's answer; a row holds the key, a pointer to the member and the
 * decoder for its text. The loaders go through these rows, hand each text to assignField, and call
 * appendDownloadUrls once the addresses are in place.
 */
#include "config/record_fields.h"

#include "base/funtion_impl.h"
#include "config/numbers.h"

namespace config::detail {
namespace {

using FuntionImpl::ToAnsi;
using FuntionImpl::ToUtf8;
using FuntionImpl::ToWide;

// LoadFromFile asks for each row's label, so a new row is enough to load another one. Numbers go
// through ToAnsi, texts through ToWide.
const RecordField kLabelFields[] = {
    {"Downloader_id", &CConfigure::Downloader_id, ToAnsi},
    {"Software_id", &CConfigure::Software_id, ToAnsi},
    {"Site_id", &CConfigure::Site_id, ToAnsi},
    {"Language_id", &CConfigure::Language_id, ToAnsi},
    {"Software_name", &CConfigure::Software_name, ToWide},
    {"Software_version", &CConfigure::Software_version, ToWide},
    {"Process_name", &CConfigure::Process_name, ToWide},
    {"Install_url", &CConfigure::Install_url, ToWide},
    {"Download_url", &CConfigure::Download_url, ToWide},
    {"Extra_download_url", &CConfigure::Extra_download_url, ToWide},
    {"Banner_url", &CConfigure::Banner_url, ToWide},
    {"Licensefile_url", &CConfigure::Licensefile_url, ToWide},
    {"Md5", &CConfigure::Md5, ToWide},
    {"Filesize", &CConfigure::Filesize, ToAnsi},
    {"Md5_extra", &CConfigure::Md5_extra, ToWide},
    {"Cnet_download_url", &CConfigure::Cnet_download_url, ToWide},
};

// Elements whose name has no row here are skipped. Language_id is absent, so an answer cannot
// change it. Software_name is the one row decoded with ToUtf8.
const RecordField kAnswerFields[] = {
    {"Downloader_id", &CConfigure::Downloader_id, ToAnsi},
    {"Software_id", &CConfigure::Software_id, ToAnsi},
    {"Site_id", &CConfigure::Site_id, ToAnsi},
    {"Software_name", &CConfigure::Software_name, ToUtf8},
    {"Software_version", &CConfigure::Software_version, ToAnsi},
    {"Process_name", &CConfigure::Process_name, ToAnsi},
    {"Install_url", &CConfigure::Install_url, ToAnsi},
    {"Download_url", &CConfigure::Download_url, ToAnsi},
    {"Banner_url", &CConfigure::Banner_url, ToAnsi},
    {"Licensefile_url", &CConfigure::Licensefile_url, ToAnsi},
    {"Md5", &CConfigure::Md5, ToAnsi},
    {"Filesize", &CConfigure::Filesize, ToAnsi},
    {"Extra_download_url", &CConfigure::Extra_download_url, ToAnsi},
    {"Cnet_download_url", &CConfigure::Cnet_download_url, ToAnsi},
    {"Md5_extra", &CConfigure::Md5_extra, ToAnsi},
    {"Downloader_type", &CConfigure::Downloader_type, ToAnsi},
};

// When the text holds no number, KeepField leaves the target untouched and StoreZero clears it; a
// text of "0" stores 0 either way.
template <typename Int>
void assignNumber(Int& target, std::optional<Int> number, NoNumber noNumber) {
    if (number) {
        target = *number;
    } else if (noNumber == NoNumber::StoreZero) {
        target = 0;
    }
}

}  // namespace

std::span<const RecordField> labelFields() {
    // The span views a static table, so pointers to its rows stay valid after the call.
    return kLabelFields;
}

std::span<const RecordField> answerFields() {
    return kAnswerFields;
}

void assignField(CConfigure& record, const RecordField& field, std::string_view text,
                 NoNumber noNumber) {
    // Decoded first for every type: the number parsers read the decoded text as well.
    std::string decoded = field.decode(text);
    if (const auto* member = std::get_if<std::int32_t CConfigure::*>(&field.member)) {
        // get_if returns a pointer to the stored member pointer: *member reads it, and .* applies
        // it to the record.
        assignNumber(record.**member, leadingLong32(decoded), noNumber);
    } else if (const auto* member = std::get_if<std::int64_t CConfigure::*>(&field.member)) {
        // Filesize takes this branch: 3000000000 is kept whole, where 32 bits would saturate at
        // 2147483647.
        assignNumber(record.**member, leadingLong64(decoded), noNumber);
    } else {
        // noNumber plays no part for texts: an empty one replaces the old value. A further member
        // type in the variant needs its own branch above, or std::get throws here.
        record.*std::get<std::string CConfigure::*>(field.member) = std::move(decoded);
    }
}

void appendDownloadUrls(CConfigure& record) {
    // The order carries over to the list: the main address comes first, then the extra one. Equal
    // addresses are both kept.
    for (const std::string* url : {&record.Download_url, &record.Extra_download_url}) {
        if (!url->empty()) record.downloadUrls.push_back(*url);
    }
}

}  // namespace config::detail
