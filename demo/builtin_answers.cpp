/*
 * Picks the answer for a request by its path alone, trying the exact paths first and the files
 * directory last. Fixed bodies come from a table, the configuration answer is read from disk, and
 * whatever matches nothing ends as a 404. Nothing here keeps state between requests, so handlers
 * on several threads can run it at once.
 */
#include "demo/builtin_answers.h"

#include <httplib.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string_view>

#include "demo/served_files.h"

namespace demo {

namespace {

namespace fs = std::filesystem;

// 1x1 transparent GIF, as analytics collectors answer.
constexpr unsigned char kPixel[] = {
    'G',  'I',  'F',  '8',  '9',  'a',  0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00,
    0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00,
    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B,
};

struct FixedRoute {
    std::string_view path;
    std::string_view contentType;
    std::string_view body;
};

constexpr std::array kFixedRoutes{
    FixedRoute{"/QueryUser", "text/plain", "20231"},
    FixedRoute{"/AddUserLog", "text/plain", "1"},
    FixedRoute{"/ReportLog", "text/plain", "1"},
    FixedRoute{"/QueryTools", "application/xml",
               "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<tools><tool id=\"1\" name=\"Demo Tool\"/></tools>\n"},
    FixedRoute{"/geo.csv", "text/csv",
               "success,Demoland,DL,DM,Demo Region,Demo City,00000,0,0,UTC,Demo ISP,Demo Org,"
               "AS0 Demo,127.0.0.1\n"},
    FixedRoute{"/api/exception/send", "application/json", "{\"code\":0,\"message\":\"ok\"}"},
};

// Read on every request so a test can change the answer while serving.
Answer configAnswer(const fs::path& file) {
    std::error_code error;
    // The error_code overload reports a missing or unreadable path as false instead of throwing,
    // so it ends as a 404.
    if (file.empty() || !fs::is_regular_file(file, error)) return notFound();
    std::ifstream in(file, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An existing but empty file passes this check and is answered with 200 and an empty body.
    if (!in.is_open() || in.bad()) return notFound();
    return textAnswer(200, "application/xml", std::move(text));
}

}  // namespace

Answer builtInAnswer(const httplib::Request& req, const Options& options, const std::string& origin,
                     bool honourRanges) {
    // The method is not looked at here: a POST to /geo.csv gets the same body as a GET.
    for (const auto& route : kFixedRoutes) {
        if (req.path == route.path) {
            return textAnswer(200, std::string(route.contentType), std::string(route.body));
        }
    }
    if (req.path == "/QueryDownloader") return configAnswer(options.configAnswerFile);
    if (req.path == "/downloads/service/softwarelog.txt") {
        return textAnswer(200, "text/plain", origin);
    }
    if (req.path == "/collect") {
        // Built from a begin/end pair because the image contains zero bytes, where a
        // null-terminated copy would stop.
        return textAnswer(200, "image/gif", std::string(std::begin(kPixel), std::end(kPixel)));
    }
    const bool fetch = req.method == "GET" || req.method == "HEAD";
    if (fetch && !options.filesDir.empty()) {
        // With honourRanges false the range is empty, just as when the client sent no Range
        // header.
        return fileAnswer(options.filesDir, req.path,
                          honourRanges ? req.get_header_value("Range") : std::string());
    }
    return notFound();
}

}  // namespace demo
