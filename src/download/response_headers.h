// Reading response header text as libcurl delivers it: one "HTTP/..." status
// line per response of a redirect chain, then "Name: value" lines, each
// ending in CR LF. Header names are case-insensitive (HTTP/2 sends them in
// lower case), so every lookup by name ignores case and anchors at a line start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace response_headers {

bool startsWithNoCase(std::string_view text, std::string_view prefix);
// Whether a and b are the same text but for letter case.
bool equalsNoCase(std::string_view a, std::string_view b);
// text without leading blanks and tabs, and without trailing blanks, tabs, CR and LF.
std::string_view trimmed(std::string_view text);
// The status of a status line ("HTTP/1.1 206 Partial Content", "HTTP/2 206");
// 0 when the line has none.
long statusOfLine(std::string_view line);
// The value after "name:" when line is a header line of that name, trimmed.
std::optional<std::string_view> valueOfLine(std::string_view line, std::string_view name);
// The trimmed value of the first line named name; nothing when there is none.
std::optional<std::string_view> firstValue(std::string_view text, std::string_view name);
// The status of the last status line in text; 0 when there is none.
long finalStatus(std::string_view text);
// The last response of text, from its status line on; all of text when it
// has no status line.
std::string_view finalResponse(std::string_view text);
// Whether a Content-Type value names a web page (HTML or XHTML), whatever
// its parameters and letter case.
bool isWebPageType(std::string_view contentType);
// text without the answers of a proxy asking to sign in (407), which a
// transfer signing in passes on before the answer it came for.
std::string withoutProxySignInAnswers(std::string_view text);

}  // namespace response_headers

// Reading a probe's header text.
// Each ':' starts a value running to the next CR; at most 21 values, each cut
// to 49 characters, leading blank kept. A CDN's answer carries its cache
// status and ray id at fixed places of this list.
std::vector<std::string> splitHeaderValues(std::string_view headers);
// The value of the first "Location" header; nothing when there is none or it is empty.
std::optional<std::string> locationTarget(std::string_view headers);
// The total of "Content-Range", else "Content-Length"; nothing when neither
// is present, 0 when the number does not parse or is too large for the tasks.
std::optional<std::int64_t> contentLengthOf(std::string_view headers);
