// Product records for the installation rules.
#pragma once

#include <memory>
#include <string>

#include "config/configure.h"

namespace installtest {

struct Product {
    std::string downloadUrl = "http://download.quornhaven.com/Brevantio_oskra.exe";
    std::string extraDownloadUrl = "https://www.quornhaven.com/downloads/extra/Brevantio_oskra.exe";
    std::string name = "Quornhaven Oskra";
    std::string version = "1.0.0.0";
    ConfigState state = ConfigState::Loaded;
};

// The shipped configuration unless `product` says otherwise.
inline std::unique_ptr<CConfigure> record(const Product& product = {}) {
    auto config = std::make_unique<CConfigure>(135, 1033, 124, nullptr, std::filesystem::path());
    config->state = product.state;
    config->Download_url = product.downloadUrl;
    config->Extra_download_url = product.extraDownloadUrl;
    config->Software_name = product.name;
    config->Software_version = product.version;
    return config;
}

}  // namespace installtest
