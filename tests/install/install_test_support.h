// Product records for the installation rules.
#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "config/configure.h"

namespace installtest {

// Each member starts at its shipped value, so a test sets just the ones it is about and passes the
// struct to record().
struct Product {
    std::string downloadUrl = "http://download.quornhaven.com/Brevantio_oskra.exe";
    std::string extraDownloadUrl = "https://www.quornhaven.com/downloads/extra/Brevantio_oskra.exe";
    std::string name = "Quornhaven Oskra";
    std::string version = "1.0.0.0";
    ConfigState state = ConfigState::Loaded;
};

// The shipped configuration unless `product` says otherwise.
inline std::unique_ptr<CConfigure> record(const Product& product = {}) {
    // The constructor runs first and the product's members are assigned afterwards, so they
    // replace whatever it put there.
    auto config = std::make_unique<CConfigure>(135, 1033, 124, nullptr, std::filesystem::path());
    config->state = product.state;
    config->Download_url = product.downloadUrl;
    config->Extra_download_url = product.extraDownloadUrl;
    config->Software_name = product.name;
    config->Software_version = product.version;
    return config;
}

// 3 October 2022, 14:15:02 local time.
inline std::tm octoberAfternoon() {
    std::tm local{};
    // std::tm counts years from 1900 and months from zero, so 122 and 9 mean October 2022.
    local.tm_year = 2022 - 1900;
    local.tm_mon = 9;
    local.tm_mday = 3;
    local.tm_hour = 14;
    local.tm_min = 15;
    local.tm_sec = 2;
    return local;
}

}  // namespace installtest
