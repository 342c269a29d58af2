/*
 * Formats 16 bytes as GUID text; newGuid fills them with libuuid's random bytes first.
 */
#include "weblog/guid.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace weblog {

std::string formatGuid(const GuidBytes& b) {
    // Shifting fixes the byte order whatever the machine's own: 12 34 56 78 gives 0x12345678.
    const auto data1 = static_cast<unsigned>(b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3]);
    const auto data2 = static_cast<unsigned>(b[4] << 8 | b[5]);
    const auto data3 = static_cast<unsigned>(b[6] << 8 | b[7]);
    // Holds 36 characters, 32 digits and 4 dashes, with the terminator.
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", data1,
                  data2, data3, b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

std::string newGuid() {
    // uuid_t holds the bytes in the order formatGuid reads them.
    uuid_t id;
    uuid_generate_random(id);
    GuidBytes bytes{};
    std::copy(std::begin(id), std::end(id), bytes.begin());
    return formatGuid(bytes);
}

}  // namespace weblog
