// A Setup session over the run fakes of RunFixture, the skin's own
// configuration labels, and a configuration service that answers as the
// test says.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/fake_downloader_client.h"
#include "install/setup_session.h"
#include "run_test_support.h"
#include "skin/archive/embedded_skin.h"
#include "skin/data/layout_document.h"

namespace installtest {

struct ProductInfo {
    std::int32_t siteId;
    std::string name;
    std::string url;
};

// Set the fields a test needs before open(): services() and labels() copy the run's services, the
// label edits and the process root at that moment, so later changes to those do not reach the
// session. What the fakes read through their captured pointer, such as the scripted download
// results, can still change between runs.
struct SessionFixture {
    RunFixture runs;
    std::optional<std::string> configAnswer;        // nothing: the service is down
    std::map<std::string, std::string> labelEdits;  // labels that differ from the skin's
    struct ServiceStop {
        std::string name;
        platform::ServiceScope scope;
        std::chrono::milliseconds limit;
    };
    std::vector<ServiceStop> serviceStops;
    std::optional<ProductInfo> productInfo;
    install::ScreenSize screen{1920, 1080, 1.0};
    std::filesystem::path processRoot = "/proc";
    // Declared last, so it is destroyed first, while the fakes its callbacks point to still exist.
    std::unique_ptr<install::SetupSession> session;

    install::SessionServices services() {
        install::SessionServices s;
        s.run = runs.services;
        s.makeConfigure = [this](std::int32_t id, std::int32_t language, std::int32_t site) {
            // Without an answer the client gets no script, which stands for a service that is
            // down.
            auto client = std::make_shared<FakeDownloaderClient>();
            // Every attempt gets the same answer.
            if (configAnswer) client->script({configAnswer, configAnswer, configAnswer});
            return std::make_unique<CConfigure>(id, language, site, client, runs.dir / "tmp");
        };
        s.setProductInfo = [this](std::int32_t site, const std::string& name,
                                  const std::string& url) {
            productInfo = ProductInfo{site, name, url};
        };
        s.stopService = [this](const std::string& name, platform::ServiceScope scope,
                               std::chrono::milliseconds limit) {
            serviceStops.push_back({name, scope, limit});
            return platform::ServiceStopResult::Done;
        };
        s.uiLocaleName = [] { return std::string("English_United States"); };
        s.processRoot = processRoot;
        return s;
    }

    // The configuration labels of the embedded skin, as the window reads them.
    CConfigure::LabelLookup labels() const {
        std::string error;
        const auto skin = skin::embeddedSkin(error);
        auto document = std::make_shared<const skin::Element>(
            *skin::loadLayout(*skin, "configure/configure.xml", error));
        // The lookup shares ownership of the document and holds its own copy of the edits, so it
        // stays usable after this call. An edit wins even when its text is empty; a name found in
        // neither reads as empty.
        return [document, edits = labelEdits](std::string_view name) -> std::string {
            if (const auto edit = edits.find(std::string(name)); edit != edits.end())
                return edit->second;
            const skin::Element* label = skin::findByName(*document, name);
            return label ? label->attributeOr("text", "") : "";
        };
    }

    install::SetupSession& open() {
        // A second call starts a new session over the same temporary folder, so stores and files
        // carry over; a reference from the first call is no longer valid then.
        session = std::make_unique<install::SetupSession>(services());
        session->open(labels(), screen);
        return *session;
    }
};

}  // namespace installtest
