/*
 * Turns a site id into the traffic type and channel tag used in statistics. Both are plain
 * switches without state; for sites 106, 123 and 126 the tag also depends on markers in the
 * package url. Unknown ids still give a result: "SEO" and the id's own number.
 */
#include <string>

#include "base/funtion_impl.h"

namespace FuntionImpl {
namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

// Only ASCII letters change: the markers looked for are ASCII, and other bytes
// of a UTF-8 url must pass through untouched.
std::string asciiLowerCopy(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        // For example 'B' is 66, and 66 - 65 + 97 gives 98, 'b'.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

}  // namespace

std::string TrafficTypeForSite(std::int32_t siteId) {
    switch (siteId) {
        case 106:
        case 116:
        case 125:
        case 126:
            return "PPC";
        default:
            return "SEO";
    }
}

std::string ChannelTagForSite(std::int32_t siteId, std::string_view packageUrl) {
    const std::string url = asciiLowerCopy(packageUrl);
    switch (siteId) {
        case 101:
            return "QH";
        case 102:
            return "Drossline";
        case 103:
            return "Tool";
        case 105:
            return "Card";
        case 106:
            // The marker must end in "_" or ".": "setup_Bing.exe" matches, "setup_bingo.exe" does
            // not. With both markers in the url, Bing wins.
            if (contains(url, "_bing_") || contains(url, "_bing.")) return "Bing";
            if (contains(url, "_yahoo_") || contains(url, "_yahoo.")) return "Yahoo";
            return "QHNET";
        case 111:
            return "Fennowick";
        case 114:
            return "VL";
        case 116:
            return "VLNET";
        case 118:
            return "ZHCN";
        case 123:
            // Nothing has to follow this marker, so "_online2" matches as well.
            return contains(url, "_online") ? "TalmeraOnline" : "Talmera";
        case 124:
            return "oskra";
        case 125:
            return "TalmeraNet";
        case 126:
            // Only the dot counts here: "a_oskrabing_1.exe" gives "oskranet".
            return contains(url, "_oskrabing.") ? "oskranet-bing" : "oskranet";
        case 127:
            return "NXZCN";
        default:
            // Site 130, for example, is reported as "130".
            return std::to_string(siteId);
    }
}

}  // namespace FuntionImpl
