/*
 * Checks how a download recognises that the package it resumes is still the same one. validatorsOf
 * takes the ETag and Last-Modified out of raw header text, ifRangeOf picks the one to send with a
 * range request, and answersAnotherPackage compares them with those of an answer. packageChange
 * compares a whole recorded identity with what is announced and served now, and words the first
 * difference. The last two treat a missing value differently: the first skips it, the second can
 * count it as a change.
 */
#include "download/package_identity.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The quotes are part of the value. validatorsOf keeps them, as it keeps the W/ of a weak tag,
// which ifRangeOf needs to tell weak from strong.
constexpr const char* kStrong = "\"5f3a-1b2c\"";
constexpr const char* kDate = "Tue, 15 Dec 2026 10:00:00 GMT";

TEST(ServerValidators, AreThoseOfTheLastResponseInAnyCase) {
    const struct {
        const char* name;
        std::string headers;
        ServerValidators expected;
    } cases[] = {
        {"http1",
         "HTTP/1.1 200 OK\r\nETag: \"5f3a-1b2c\"\r\nLast-Modified: " + std::string(kDate) +
             "\r\nContent-Length: 5\r\n\r\n",
         {kStrong, kDate}},
        {"http2",
         "HTTP/2 200\r\netag: W/\"x\"\r\nlast-modified: " + std::string(kDate) + "\r\n",
         {"W/\"x\"", kDate}},
        {"redirect",
         "HTTP/1.1 302 Found\r\nETag: \"moved\"\r\nLocation: /b\r\n\r\n"
         "HTTP/1.1 200 OK\r\nETag: \"5f3a-1b2c\"\r\n\r\n",
         {kStrong, ""}},
        {"final_without_any",
         "HTTP/1.1 302 Found\r\nETag: \"moved\"\r\n\r\nHTTP/1.1 200 OK\r\n",
         {}},
        {"other_names", "HTTP/1.1 200 OK\r\nX-ETag: \"a\"\r\nLast-Modified-By: b\r\n", {}},
        {"empty", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validatorsOf(c.headers), c.expected);
    }
}

// A weak tag does not promise identical bytes, so it must not guard a byte range; the date steps
// in. With neither, the result is empty.
TEST(ServerValidators, IfRangeCarriesAStrongETagElseTheDate) {
    EXPECT_EQ(ifRangeOf({kStrong, kDate}), kStrong);
    EXPECT_EQ(ifRangeOf({"W/\"weak\"", kDate}), kDate);
    EXPECT_EQ(ifRangeOf({"", kDate}), kDate);
    EXPECT_EQ(ifRangeOf({"W/\"weak\"", ""}), "");
    EXPECT_EQ(ifRangeOf({}), "");
}

// One differing field is enough, but a field empty on either side is skipped: a tag against a lone
// date shares nothing to compare, so the answer is false.
TEST(ServerValidators, OnlyAValidatorBothSidesHaveTellsAnotherPackage) {
    const struct {
        ServerValidators expected, answer;
        bool another;
    } cases[] = {
        {{kStrong, kDate}, {kStrong, kDate}, false},
        {{kStrong, kDate}, {"\"other\"", kDate}, true},
        {{kStrong, kDate}, {kStrong, "Wed, 16 Dec 2026 10:00:00 GMT"}, true},
        {{kStrong, ""}, {"", kDate}, false},
        {{kStrong, kDate}, {}, false},
        {{}, {kStrong, kDate}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected.etag + "|" + c.answer.etag + "|" + c.answer.lastModified);
        EXPECT_EQ(answersAnotherPackage(c.expected, c.answer), c.another);
    }
}

// What a resume file recorded against what is known now.
TEST(PackageChange, WhatIsKnownNowMustHaveBeenRecorded) {
    const PackageIdentity recorded{{"0123456789ABCDEF0123456789ABCDEF", 35651584},
                                   {kStrong, kDate}};
    const PackageIdentity oldFormat{};  // a file of a build that recorded only the length
    const AnnouncedPackage same{"0123456789abcdef0123456789abcdef", 35651584};
    const AnnouncedPackage otherMd5{"fedcba9876543210fedcba9876543210", 35651584};
    const AnnouncedPackage nothing{};
    const ServerValidators served{kStrong, kDate};
    const ServerValidators replaced{"\"6a00-1b2c\"", "Wed, 16 Dec 2026 10:00:00 GMT"};
    // Same tag, new date: this reaches the Last-Modified comparison, which the replaced case does
    // not show because its differing ETag is reported first.
    const ServerValidators redated{kStrong, replaced.lastModified};
    const ServerValidators none{};
    const struct {
        const char* name;
        const PackageIdentity& recorded;
        // The another_size row binds a temporary here. Brace initialisation of this aggregate
        // keeps it alive as long as cases; a constructor taking the reference would not.
        const AnnouncedPackage& announced;
        // Null means that no answer came, so validators are not compared. A pointer to empty
        // validators is an answer without them, which turns a recorded ETag into "-> none".
        const ServerValidators* answered;
        std::optional<std::string> change;
    } cases[] = {
        {"same_package_md5_in_any_case", recorded, same, &served, std::nullopt},
        {"no_answer_compares_the_announcement", recorded, same, nullptr, std::nullopt},
        {"another_md5_of_the_same_size", recorded, otherMd5, &served,
         "announced MD5 0123456789ABCDEF0123456789ABCDEF -> fedcba9876543210fedcba9876543210"},
        {"another_size", recorded, AnnouncedPackage{same.md5, 35651585}, &served,
         "announced size 35651584 -> 35651585"},
        {"replaced_on_the_server", recorded, same, &replaced,
         "ETag \"5f3a-1b2c\" -> \"6a00-1b2c\""},
        {"date_alone_changed", recorded, same, &redated,
         "Last-Modified " + std::string(kDate) + " -> Wed, 16 Dec 2026 10:00:00 GMT"},
        {"server_stopped_sending_validators", recorded, same, &none, "ETag \"5f3a-1b2c\" -> none"},
        {"nothing_announced_the_server_decides", recorded, nothing, &served, std::nullopt},
        {"old_format_with_an_announcement", oldFormat, same, nullptr,
         "announced MD5 none -> 0123456789abcdef0123456789abcdef"},
        {"old_format_and_validators_now", oldFormat, nothing, &served,
         "ETag none -> \"5f3a-1b2c\""},
        {"old_format_nothing_known_now", oldFormat, nothing, &none, std::nullopt},
        {"old_format_no_answer", oldFormat, nothing, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(packageChange(c.recorded, c.announced, c.answered), c.change);
    }
}

}  // namespace
