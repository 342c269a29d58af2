/*
 * Reads statuses and values out of raw header text, line by line. The lookups that return views
 * point into the caller's text, which must outlive them; the helpers that return strings hold
 * copies. A status line marks where each response of a chain begins, and finalStatus,
 * finalResponse and withoutProxySignInAnswers all rest on that.
 */
#include "download/response_headers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "download/download_task.h"

namespace response_headers {
namespace {

// Calls visit(line) for each line of text, without its line end, until it returns true.
template <typename Visit>
void forEachLine(std::string_view text, Visit visit) {
    while (!text.empty()) {
        // Without a further LF, end is npos and substr takes the rest as the last line. A CR
        // before the LF stays in the line; trimmed removes it from values.
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (visit(line)) return;
        if (end == std::string_view::npos) return;
        text.remove_prefix(end + 1);
    }
}

}  // namespace

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // tolower is undefined for negative values, which a plain char can hold for bytes
               // above 127.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && startsWithNoCase(a, b);
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // A lone "\r" gets past the first search, because CR is not skipped there, and ends here as
    // empty.
    if (last == std::string_view::npos || last < first) return {};
    return text.substr(first, last - first + 1);
}

long statusOfLine(std::string_view line) {
    if (!line.starts_with("HTTP/")) return 0;
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) return 0;
    const std::string_view rest = line.substr(blank + 1);
    long status = 0;
    // Parsing stops at the first non-digit, so "206 Partial Content" gives 206. The 0 for anything
    // outside 100 to 999 lets callers use the result as a test for a status line.
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
    return error == std::errc() && status >= 100 && status <= 999 ? status : 0;
}

std::optional<std::string_view> valueOfLine(std::string_view line, std::string_view name) {
    // The length test must come first: it keeps the index name.size() inside the line.
    if (line.size() <= name.size() || line[name.size()] != ':' || !startsWithNoCase(line, name)) {
        return std::nullopt;
    }
    return trimmed(line.substr(name.size() + 1));
}

std::optional<std::string_view> firstValue(std::string_view text, std::string_view name) {
    std::optional<std::string_view> found;
    forEachLine(text, [&](std::string_view line) {
        // A header with an empty value still counts as found and ends the search; only a missing
        // header leaves nullopt.
        found = valueOfLine(line, name);
        return found.has_value();
    });
    return found;
}

std::string withoutProxySignInAnswers(std::string_view text) {
    constexpr long kProxySignIn = 407;
    std::string kept;
    bool skipping = false;
    while (!text.empty()) {
        // For a last line without LF, find gives npos and the minimum becomes the last index, so
        // the whole rest is taken. The loop condition keeps size() - 1 from wrapping.
        const std::size_t end = std::min(text.find('\n'), text.size() - 1);
        const std::string_view line = text.substr(0, end + 1);
        // The decision holds until the next status line, so a 407 loses its headers and blank line
        // too. With a 407 followed by a 200, only the 200 block is kept.
        if (const long status = statusOfLine(line)) skipping = status == kProxySignIn;
        if (!skipping) kept.append(line);
        text.remove_prefix(line.size());
    }
    return kept;
}

long finalStatus(std::string_view text) {
    long status = 0;
    forEachLine(text, [&](std::string_view line) {
        if (const long lineStatus = statusOfLine(line)) status = lineStatus;
        return false;
    });
    return status;
}

std::string_view finalResponse(std::string_view text) {
    std::size_t start = 0;
    std::size_t lineStart = 0;
    forEachLine(text, [&](std::string_view line) {
        if (statusOfLine(line) != 0) start = lineStart;
        // The 1 stands for the LF that forEachLine cut off: "HTTP/1.1 302 Found\r\n" arrives as 19
        // characters, and the next line starts at 20.
        lineStart += line.size() + 1;
        return false;
    });
    return text.substr(start);
}

bool isWebPageType(std::string_view contentType) {
    // "text/html; charset=utf-8" is reduced to "text/html"; without a semicolon the whole value is
    // used.
    const std::string_view mediaType = trimmed(contentType.substr(0, contentType.find(';')));
    return equalsNoCase(mediaType, "text/html") || equalsNoCase(mediaType, "application/xhtml+xml");
}

}  // namespace response_headers

namespace {

constexpr std::size_t kMaxHeaderValues = 21;
constexpr std::size_t kMaxValueLength = 49;

// The decimal number at the start of text; 0 when there is none, it is
// negative or it is too large.
std::int64_t leadingNumber(std::string_view text) {
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || number < 0 || number > kMaxContentLength) return 0;
    return number;
}

}  // namespace

std::vector<std::string> splitHeaderValues(std::string_view headers) {
    std::vector<std::string> values;
    std::size_t pos = 0;
    while (values.size() < kMaxHeaderValues) {
        const std::size_t colon = headers.find(':', pos);
        if (colon == std::string_view::npos) break;
        // Without a CR the value runs to the end of the text; pos then lies past it, and the next
        // find returns npos and ends the loop.
        const std::size_t end = std::min(headers.find('\r', colon + 1), headers.size());
        values.emplace_back(headers.substr(colon + 1, std::min(end - colon - 1, kMaxValueLength)));
        // The search resumes after the CR, so colons inside a value, as in a time like 10:20:30,
        // do not start values of their own.
        pos = end + 1;
    }
    return values;
}

std::optional<std::string> locationTarget(std::string_view headers) {
    const auto location = response_headers::firstValue(headers, "Location");
    if (!location || location->empty()) return std::nullopt;
    return std::string(*location);
}

std::optional<std::int64_t> contentLengthOf(std::string_view headers) {
    // Content-Range goes first because the Content-Length of a partial answer counts only the part
    // sent: 1 for "bytes 0-0/2621440".
    if (const auto range = response_headers::firstValue(headers, "Content-Range")) {
        // "bytes 0-0/2621440": the total follows the slash.
        const std::size_t slash = range->find('/');
        return slash == std::string_view::npos ? 0 : leadingNumber(range->substr(slash + 1));
    }
    if (const auto length = response_headers::firstValue(headers, "Content-Length")) {
        return leadingNumber(*length);
    }
    return std::nullopt;
}
