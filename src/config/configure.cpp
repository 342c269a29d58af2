// The record's life: construction, reset, the skin's labels and the order in
// which the window loads it.
#include "config/configure.h"

#include "base/transfer_budget.h"
#include "config/record_fields.h"
#include "platform/paths.h"

// The client carries DestroyExportObj as its deleter, so the last owner to let go releases it
// through the counterpart of CreateExportObj.
CConfigure::CConfigure(std::int32_t downloaderId, std::int32_t languageId, std::int32_t siteId)
    : CConfigure(downloaderId, languageId, siteId,
                 std::shared_ptr<IWebLog>(CreateExportObj(), DestroyExportObj),
                 platform::UserFolders().temp()) {}

CConfigure::CConfigure(std::int32_t downloaderId, std::int32_t languageId, std::int32_t siteId,
                       std::shared_ptr<IWebLog> client, std::filesystem::path traceFolder)
    : Downloader_id(downloaderId),
      Site_id(siteId),
      Language_id(languageId),
      m_client(std::move(client)),
      m_traceFolder(std::move(traceFolder)) {}

CConfigure::~CConfigure() = default;

std::shared_ptr<const CConfigure> CConfigure::copyRecord() const {
    // The copy constructor is private, which std::make_shared could not reach.
    std::shared_ptr<CConfigure> copy(new CConfigure(*this));
    copy->m_client.reset();
    copy->m_traceFolder.clear();
    // The answer belongs to the client, which the copy no longer holds; the pointer could dangle
    // there.
    copy->serverAnswer = nullptr;
    return copy;
}

// Clears only part of the record: Downloader_id, Site_id, Language_id, Downloader_type,
// Extra_download_url, Md5_extra, Cnet_download_url and serverAnswer keep their values.
void CConfigure::Reset() {
    Filesize = 0;
    Software_id = 0;
    state = ConfigState::Empty;
    source = ConfigSource::None;
    for (std::string* text : {&Software_name, &Software_version, &Download_url, &Md5, &Process_name,
                              &Install_url, &Banner_url, &Licensefile_url}) {
        text->clear();
    }
    downloadUrls.clear();
}

int CConfigure::LoadFromFile(const LabelLookup& labels) {
    // Also empties downloadUrls, to which appendDownloadUrls only adds; without this a second load
    // would list the addresses twice.
    Reset();
    for (const auto& field : config::detail::labelFields()) {
        // A label without a number stores 0, even over the ids given to the constructor.
        config::detail::assignField(*this, field, labels(field.name),
                                    config::detail::NoNumber::StoreZero);
    }
    // The label table has no row for this field, and an earlier server answer may have changed it.
    Downloader_type = 3;
    state = ConfigState::Loaded;
    source = ConfigSource::File;
    // Has to follow the loop, which fills the two addresses it reads.
    config::detail::appendDownloadUrls(*this);
    return 1;
}

namespace config {
namespace {

bool holdsText(std::string_view text) {
    return text.find_first_not_of(" \t\r\n") != std::string_view::npos;
}

}  // namespace

bool namesAProduct(std::string_view softwareName, std::string_view downloadUrl) {
    return holdsText(softwareName) && holdsText(downloadUrl);
}

bool namesAProduct(const CConfigure& record) {
    return namesAProduct(record.Software_name, record.Download_url);
}

void loadProductConfiguration(CConfigure& record, const CConfigure::LabelLookup& labels,
                              std::chrono::milliseconds budget) {
    // Nothing shows until this returns: a proxy that never answers must not
    // keep the user looking at an empty screen.
    const base::ScopedTransferBudget limit(budget);
    // The loop counts attempts and does not look at the clock; the budget acts through this
    // thread's deadline. A record that is already Loaded skips both the server and the labels.
    for (int attempt = 0; attempt < kServerAttempts && record.state != ConfigState::Loaded; ++attempt) {
        // Each answer is read before the next request, which would invalidate serverAnswer.
        record.GetDownloaderInfo();
        record.LoadFromXml();
    }
    // LoadFromFile sets Loaded whatever the labels hold, so the state alone does not prove that
    // the record names a product.
    if (record.state != ConfigState::Loaded) record.LoadFromFile(labels);
}

}  // namespace config
