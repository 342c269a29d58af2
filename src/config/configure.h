// The product record: which product this build installs, where its package
// lives and how to check it. Filled once while the window starts, either
// from the configuration service's answer or from the skin's built-in
// configuration labels.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "weblog/iweblog.h"

enum class ConfigState : std::int32_t { Empty = 1, Loaded = 2 };
// Also a digit of the failure report's exception code.
enum class ConfigSource : std::int32_t { None = 0, Xml = 1, File = 2 };

class CConfigure {
  public:
    // The text of a configuration label by name; empty when there is none.
    using LabelLookup = std::function<std::string(std::string_view name)>;

    // A private statistics client from CreateExportObj; the trace file goes
    // to the user's temporary folder.
    CConfigure(std::int32_t downloaderId, std::int32_t languageId, std::int32_t siteId);
    // Tests and tools: the client to ask (may be null: every request fails)
    // and the folder of the trace file (empty: no trace file).
    CConfigure(std::int32_t downloaderId, std::int32_t languageId, std::int32_t siteId,
               std::shared_ptr<IWebLog> client, std::filesystem::path traceFolder);
    ~CConfigure();
    CConfigure& operator=(const CConfigure&) = delete;

    // The record's values alone, without the client, the trace folder or
    // the last answer: what an installation run reads on its own thread.
    std::shared_ptr<const CConfigure> copyRecord() const;

    void Reset();
    // Fills the record from the skin's configuration labels; returns 1.
    int LoadFromFile(const LabelLookup& labels);
    // Asks the configuration service; always 1. The answer (or null) is left
    // in serverAnswer for the LoadFromXml call that follows.
    int GetDownloaderInfo();
    // 1 when serverAnswer was well-formed XML that names a product (see
    // config::namesAProduct) and filled the record, else 0; an answer that
    // fails leaves the values as they were (the state Empty).
    int LoadFromXml();
    // Writes the record to the program log; returns 1.
    int printContent() const;

    ConfigState state = ConfigState::Empty;
    ConfigSource source = ConfigSource::None;
    std::int64_t Filesize = 0;
    std::int32_t Downloader_id;
    std::int32_t Software_id = 0;
    std::int32_t Site_id;
    std::int32_t Language_id;
    std::int32_t Downloader_type = 3;
    std::string Software_name;
    std::string Software_version;
    std::string Download_url;
    std::string Md5;
    std::string Process_name;
    std::string Install_url;
    std::string Banner_url;
    std::string Licensefile_url;
    std::string Extra_download_url;
    std::vector<std::string> downloadUrls;
    std::string Md5_extra;
    std::string Cnet_download_url;
    // The last answer; owned by the client and valid until its next request.
    const char* serverAnswer = nullptr;

  private:
    CConfigure(const CConfigure&) = default;

    std::shared_ptr<IWebLog> m_client;
    std::filesystem::path m_traceFolder;
};

namespace config {

inline constexpr int kServerAttempts = 3;
inline constexpr const char* kTraceFileName = "QH_GetDownloaderInfo.log";

// Decimal numbers read the way atol does: leading blanks and a sign, digits
// up to the first other character, 0 without digits. Values beyond the
// type's range saturate instead of overflowing.
std::int32_t parseLong32(std::string_view text);

// Whether a record names a product: its name and its download address hold
// more than blanks. Without them nothing can be fetched, and nothing may be
// named after the record.
bool namesAProduct(std::string_view softwareName, std::string_view downloadUrl);
bool namesAProduct(const CConfigure& record);

// All the server attempts together may take this long; then the labels count.
inline constexpr std::chrono::milliseconds kServerBudget{10000};

// The window's loading order: up to three server attempts while the record
// is not Loaded and the budget lasts, then the skin's labels.
void loadProductConfiguration(CConfigure& record, const CConfigure::LabelLookup& labels,
                              std::chrono::milliseconds budget = kServerBudget);

}  // namespace config
