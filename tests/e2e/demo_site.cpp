/*
 * Publishes a demo package through local demo services for one test scenario, then answers
 * questions about what those services were asked. The constructor lays out the served files and
 * starts the services; callers check started() before relying on the rest. The query methods keep
 * no tally of their own: they reread the services' request list on each call, so they see the
 * whole scenario so far. The published package stays in memory as the reference for sizes and
 * checksums, while the copy on disk may be tampered with.
 */
#include "e2e/demo_site.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "support/file_text.h"
#include "support/md5_hex.h"

namespace e2e {

namespace {

namespace fs = std::filesystem;

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The value of one form field of a url-encoded body or query.
std::string formField(const std::string& text, const std::string& name) {
    // The "=" is part of the key, so "e" cannot match "ec=...". In "t=event&ec=Download", asking
    // for "ec" skips to offset 8 and returns the 8 characters from offset 11. An absent field
    // gives an empty string, as an empty one does.
    const std::string key = name + "=";
    for (std::size_t at = 0; at < text.size();) {
        const auto end = std::min(text.find('&', at), text.size());
        if (text.compare(at, key.size(), key) == 0)
            return text.substr(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return {};
}

// "+" is a space, "%XX" a byte.
std::string formDecode(const std::string& text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            decoded += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

}  // namespace

// options() reads m_dir while m_services is being built, so m_dir must stay declared before
// m_services. An empty package leaves the services unstarted.
DemoSite::DemoSite(std::uint64_t rateBytesPerSecond)
    : m_package(testsupport::fileText(QH_DEMO_PACKAGE)), m_services(options(rateBytesPerSecond)) {
    m_dir.write("served/" + kPackageName, m_package);
    m_started = !m_package.empty() && m_services.start();
    if (!m_started) return;
    // The project's own answer, filled in as the demo run fills it in.
    std::string answer = testsupport::fileText(QH_DEMO_ANSWER_TEMPLATE);
    // The origin is taken only after a successful start, so the answer is written last.
    replaceAll(answer, "@ORIGIN@", m_services.origin());
    replaceAll(answer, "@MD5@", testsupport::md5Hex(m_package));
    replaceAll(answer, "@SIZE@", std::to_string(m_package.size()));
    m_dir.write("answer.xml", answer);
}

demo::Options DemoSite::options(std::uint64_t rate) const {
    demo::Options options;
    options.filesDir = m_dir / "served";
    options.configAnswerFile = m_dir / "answer.xml";
    options.rateBytesPerSecond = rate;
    return options;
}

void DemoSite::tamperServedPackage(std::size_t offset) {
    std::string copy = m_package;
    // Flipping the lowest bit always changes the byte and keeps the size. Each call starts from
    // the published package, so calls do not add up; an offset past the end throws.
    copy.at(offset) ^= 1;
    m_dir.write("served/" + kPackageName, copy);
}

std::vector<std::string> DemoSite::events() const {
    std::vector<std::string> events;
    for (const auto& request : m_services.requests()) {
        if (!request.target.starts_with("/collect")) continue;
        // The fields come in the body of a POST or the query of a GET.
        const auto query = request.target.find('?');
        const std::string fields = request.body.empty() && query != std::string::npos
                                       ? request.target.substr(query + 1)
                                       : request.body;
        if (formField(fields, "t") != "event") continue;
        // Decoding comes after splitting, so an encoded "&" inside a value cannot end its field.
        events.push_back(formDecode(formField(fields, "ec")) + "|" +
                         formDecode(formField(fields, "ea")) + "|" +
                         formDecode(formField(fields, "el")));
    }
    return events;
}

bool DemoSite::waitForEvent(const std::string& action, std::chrono::milliseconds limit) const {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    do {
        for (const auto& event : events()) {
            const auto first = event.find('|');
            // The closing "|" demands the whole action: "Close" does not match "CloseAll".
            if (event.compare(first + 1, action.size() + 1, action + "|") == 0) return true;
        }
        // The events are looked at before the first sleep, so a zero limit still checks once.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
}

bool DemoSite::reported(const std::string& body) const {
    for (const auto& request : m_services.requests()) {
        if (request.target == "/api/exception/send" && request.body == body) return true;
    }
    return false;
}

// fromRequest counts requests of every kind, matching requestCount().
std::vector<ByteRange> DemoSite::packageRanges(std::size_t fromRequest) const {
    const auto last = static_cast<long long>(m_package.size()) - 1;
    std::vector<ByteRange> ranges;
    const auto requests = m_services.requests();
    for (std::size_t i = fromRequest; i < requests.size(); ++i) {
        const auto& request = requests[i];
        if (request.method != "GET" || request.target != "/" + kPackageName) continue;
        // No range, or one open at its end, asks for the rest of the file.
        long long first = 0;
        long long end = last;
        // For a 1000-byte package, "bytes=500-" fills only first and leaves end at 999, while
        // "bytes=0-4999" is cut to 0-999 below.
        if (!request.range.empty() &&
            std::sscanf(request.range.c_str(), "bytes=%lld-%lld", &first, &end) < 1) {
            ADD_FAILURE() << "a range the engine never asks for: " << request.range;
            continue;
        }
        ranges.push_back({first, std::min(end, last)});
    }
    return ranges;
}

}  // namespace e2e
