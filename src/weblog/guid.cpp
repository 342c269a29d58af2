#include "weblog/guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

namespace weblog {

std::string formatGuid(const GuidBytes& b) {
    const auto data1 = static_cast<unsigned>(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    const auto data2 = static_cast<unsigned>(b[4] << 8 | b[5]);
    const auto data3 = static_cast<unsigned>(b[6] << 8 | b[7]);
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1,
                  data2, data3, b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string newGuid() {
    GuidBytes bytes{};
    ssize_t got = -1;
    do {
        got = getrandom(bytes.data(), bytes.size(), 0);
    } while (got < 0 && errno == EINTR);
    if (got != static_cast<ssize_t>(bytes.size())) return {};
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return formatGuid(bytes);
}

}  // namespace weblog
