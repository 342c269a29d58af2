/*
 * Formats a recorded request as one line of JSON and appends text to a file. requestJsonLine sends
 * each value through appendJsonString, which escapes what would end the string or break the line.
 * The two public functions share no state.
 */
#include "demo/request_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "base/utf8.h"

namespace demo {

namespace {

void appendEscapedByte(std::string& out, unsigned char byte) {
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
    out += escaped;
}

void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            appendEscapedByte(out, c);
            ++i;
        } else if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (const size_t length = base::wellFormedSequenceLength(text, i); length > 0) {
            // Copies the whole sequence, so the next round starts at a character boundary.
            out.append(text.substr(i, length));
            i += length;
        } else {
            appendEscapedByte(out, c);
            // Skips just the one bad byte, so valid text right after it is still recognised.
            ++i;
        }
    }
    out += '"';
}

}  // namespace

std::string requestJsonLine(const RecordedRequest& request) {
    std::string line = "{\"method\":";
    appendJsonString(line, request.method);
    line += ",\"target\":";
    appendJsonString(line, request.target);
    line += ",\"body\":";
    appendJsonString(line, request.body);
    if (!request.range.empty()) {
        line += ",\"range\":";
        appendJsonString(line, request.range);
    }
    line += "}\n";
    return line;
}

bool appendToFile(const std::filesystem::path& file, std::string_view text) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const ssize_t written = ::write(fd, text.data(), text.size());
    const bool closed = ::close(fd) == 0;
    // A short write is reported as a failure and not continued, since a second write could land
    // behind another writer's line.
    return closed && written == static_cast<ssize_t>(text.size());
}

}  // namespace demo
