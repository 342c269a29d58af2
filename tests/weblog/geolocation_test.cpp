/*
 * Checks the parser and the success test for the text a location lookup returns, both on plain
 * strings with no server involved. Each table row pairs a raw answer with the three values
 * expected from it, and one parameterised body compares them.
 */
#include "weblog/geolocation.h"

#include <gtest/gtest.h>

namespace {

struct GeoCase {
    const char* body;
    const char* country;
    const char* city;
    // The text after the last comma, without the line break: the second row ends in "\r\n" and
    // still expects 127.0.0.1.
    const char* address;
};

// Names the case in test listings by its text.
void PrintTo(const GeoCase& c, std::ostream* out) {
    *out << ::testing::PrintToString(std::string(c.body));
}

class GeolocationAnswer : public ::testing::TestWithParam<GeoCase> {};

TEST_P(GeolocationAnswer, TakesSecondAndSixthFieldsAndTheTextAfterTheLastComma) {
    const weblog::Geolocation location = weblog::parseGeolocation(GetParam().body);
    EXPECT_EQ(location.country, GetParam().country);
    EXPECT_EQ(location.city, GetParam().city);
    EXPECT_EQ(location.publicAddress, GetParam().address);
}

// The short rows fix the edges. "success,Chile" has no sixth field, so the city is empty, while
// the text after its only comma is the country again. With no comma at all, the three values stay
// empty.
INSTANTIATE_TEST_SUITE_P(
    Cases, GeolocationAnswer,
    ::testing::Values(
        GeoCase{"success,Germany,DE,BE,Berlin,Berlin,10115,52.5,13.4,Europe/Berlin,ISP,Org,"
                "AS1,203.0.113.9",
                "Germany", "Berlin", "203.0.113.9"},
        GeoCase{"success,Demoland,DL,DM,Demo Region,Demo City,0,0,0,UTC,ISP,Org,AS0,"
                "127.0.0.1\r\n",
                "Demoland", "Demo City", "127.0.0.1"},
        GeoCase{"success,New Zealand,NZ,AUK,Auckland,Auckland Central,1010,203.0.113.10",
                "New Zealand", "Auckland Central", "203.0.113.10"},
        GeoCase{"success,Chile,CL,RM,Region,Santiago", "Chile", "Santiago", "Santiago"},
        GeoCase{"success,Chile", "Chile", "", "Chile"}, GeoCase{"success,,,,,", "", "", ""},
        GeoCase{"success", "", "", ""}));

// The match is case-sensitive, so "Success,A" does not count.
TEST(GeolocationAnswer, SuccessMayAppearAnywhere) {
    EXPECT_TRUE(weblog::isSuccessfulLookup("success,A,B"));
    EXPECT_TRUE(weblog::isSuccessfulLookup("status=success"));
    EXPECT_FALSE(weblog::isSuccessfulLookup("fail,reserved range,127.0.0.1"));
    EXPECT_FALSE(weblog::isSuccessfulLookup("Success,A"));
    EXPECT_FALSE(weblog::isSuccessfulLookup(""));
}

}  // namespace
