// Formats of the ids the client sends: analytics client id and user GUID.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "weblog/client_id.h"
#include "weblog/guid.h"

namespace {

// The two CPU words are padded to eight digits each, the volume number is not: 0x7 adds a single
// "7". A missing volume or adapter adds nothing, whereas a missing CPU signature still gives
// sixteen zeros.
TEST(ClientId, CpuSignatureEdxFirstThenVolumeThenAdapter) {
    const platform::CpuSignature cpu{0x000906EA, 0xBFEBFBFF};
    const platform::MacAddress mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ(weblog::formatClientId(cpu, 0xA1B2C3u, mac), "BFEBFBFF000906EAA1B2C3001A2B3C4D5E");
    EXPECT_EQ(weblog::formatClientId(cpu, 0x7u, std::nullopt), "BFEBFBFF000906EA7");
    EXPECT_EQ(weblog::formatClientId(cpu, std::nullopt, mac), "BFEBFBFF000906EA001A2B3C4D5E");
    EXPECT_EQ(weblog::formatClientId(std::nullopt, std::nullopt, std::nullopt), "0000000000000000");
}

// Sixteen is the length of the CPU part alone, which is present even when the rest is not. The
// second call must give the same id.
TEST(ClientId, ThisMachineGivesUpperCaseHexOfAtLeastSixteenDigits) {
    const std::string id = weblog::clientId();
    EXPECT_TRUE(std::regex_match(id, std::regex("[0-9A-F]{16,}"))) << id;
    EXPECT_EQ(weblog::clientId(), id);
}

TEST(Guid, GroupsReadBigEndianThenBytesOneByOne) {
    const weblog::GuidBytes bytes{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                  0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x0F};
    EXPECT_EQ(weblog::formatGuid(bytes), "01234567-89AB-CDEF-0011-22334455660F");
}

TEST(Guid, NewGuidsAreRandomVersionFour) {
    // The fixed 4 is the version digit, and 8, 9, A or B carries the variant bits.
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i) {
        const std::string guid = weblog::newGuid();
        EXPECT_TRUE(std::regex_match(guid, form)) << guid;
        seen.insert(guid);
    }
    // A set drops duplicates, so a repeated GUID would make it smaller than 20.
    EXPECT_EQ(seen.size(), 20u);
}

}  // namespace
