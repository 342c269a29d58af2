// Shared pieces of the engine's loopback tests: random payloads served by
// the demo services and an environment that records what the engine reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "demo/demo_services.h"
#include "download/download_environment.h"
#include "support/event_recorder.h"
#include "support/file_text.h"
#include "support/temp_dir.h"

namespace enginetest {

inline std::string randomBytes(std::size_t size, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

// Events land here instead of the usage reporter; time limits are short.
struct RecordingEnvironment : testsupport::EventRecorder {
    RecordingEnvironment() {
        environment = DownloadEnvironment::program();
        environment.report = sink();
        environment.networkAlive = [] { return true; };
        environment.limits.requestTimeout = std::chrono::milliseconds(2000);
        environment.limits.stallLimit = std::chrono::milliseconds(1500);
        environment.limits.noSpeedEventAfter = std::chrono::milliseconds(300);
        environment.limits.probeRetryDelay = std::chrono::milliseconds(10);
    }

    DownloadEnvironment environment;
};

// Demo services serving files from a temp folder, each answer paced at
// rate bytes per second (0: unpaced).
struct PayloadServer {
    explicit PayloadServer(std::uint64_t rate = 0) : services(options(rate)) {
        started = services.start();
    }

    demo::Options options(std::uint64_t rate) {
        demo::Options o;
        o.filesDir = files.path();
        o.rateBytesPerSecond = rate;
        return o;
    }
    std::string publish(const std::string& name, const std::string& bytes) {
        files.write(name, bytes);
        return services.origin() + "/" + name;
    }

    testsupport::TempDir files;
    demo::DemoServices services;
    bool started = false;
};

inline std::int64_t childInt(const tinyxml2::XMLElement* task, const char* name) {
    const auto* element = task->FirstChildElement(name);
    return element && element->GetText() ? std::stoll(element->GetText()) : -1;
}

// Every byte a task of the resume file claims as downloaded is in the file
// and equals the source. A missing resume file claims nothing.
inline void expectResumeFileBackedByData(const std::string& file, const std::string& payload) {
    tinyxml2::XMLDocument document;
    if (document.LoadFile((file + ".xml").c_str()) != tinyxml2::XML_SUCCESS) return;
    const std::string written = testsupport::fileText(file);
    for (const auto* task = document.RootElement()->FirstChildElement("Task"); task;
         task = task->NextSiblingElement("Task")) {
        const std::int64_t start = childInt(task, "StartPos");
        const std::int64_t claimed =
            std::min<std::int64_t>(childInt(task, "DownloadedPos"), payload.size());
        if (claimed <= start) continue;
        ASSERT_GE(static_cast<std::int64_t>(written.size()), claimed) << "task at " << start;
        EXPECT_EQ(written.compare(start, claimed - start, payload, start, claimed - start), 0)
            << "task at " << start << " claims bytes that are not on the disk";
    }
}

}  // namespace enginetest
