#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/funtion_impl.h"

namespace {

TEST(TrafficTypeForSite, PaidSitesArePpcAndAllOthersSeo) {
    const struct {
        std::int32_t siteId;
        const char* expected;
    } cases[] = {
        {106, "PPC"}, {116, "PPC"}, {125, "PPC"}, {126, "PPC"}, {101, "SEO"},  {105, "SEO"},
        {124, "SEO"}, {127, "SEO"}, {999, "SEO"}, {0, "SEO"},   {-106, "SEO"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FuntionImpl::TrafficTypeForSite(c.siteId), c.expected) << c.siteId;
    }
}

TEST(ChannelTagForSite, FixedTagsAndDecimalFallback) {
    const struct {
        std::int32_t siteId;
        const char* expected;
    } cases[] = {
        {101, "QH"},        {102, "Drossline"},
        {103, "Tool"},      {105, "Card"},
        {111, "Fennowick"}, {114, "VL"},
        {116, "VLNET"},     {118, "ZHCN"},
        {124, "oskra"},     {125, "TalmeraNet"},
        {127, "NXZCN"},     {104, "104"},
        {999, "999"},       {0, "0"},
        {-5, "-5"},         {INT32_MIN, "-2147483648"},
    };
    for (const auto& c : cases) {
        // Fixed tags ignore the url, even one carrying another site's marker.
        EXPECT_EQ(FuntionImpl::ChannelTagForSite(c.siteId, "setup_bing_online_oskrabing.exe"),
                  c.expected)
            << c.siteId;
    }
}

TEST(ChannelTagForSite, UrlMarkersRefineSomeSites) {
    const struct {
        std::int32_t siteId;
        const char* url;
        const char* expected;
    } cases[] = {
        {106, "http://x/setup_bing_1.exe", "Bing"},
        {106, "http://x/setup_bing.exe", "Bing"},
        {106, "http://x/SETUP_BING_1.EXE", "Bing"},
        {106, "http://x/a_yahoo_b_bing.exe", "Bing"},
        {106, "http://x/setup_yahoo.exe", "Yahoo"},
        {106, "http://x/setup_Yahoo_2.exe", "Yahoo"},
        {106, "http://x/setupbing.exe", "QHNET"},
        {106, "http://x/setup_bingo.exe", "QHNET"},
        {106, "", "QHNET"},
        {123, "http://x/setup_online.exe", "TalmeraOnline"},
        {123, "http://x/SETUP_ONLINEX.exe", "TalmeraOnline"},
        {123, "http://x/setup-online.exe", "Talmera"},
        {126, "http://x/setup_oskrabing.exe", "oskranet-bing"},
        {126, "http://x/setup_OskraBing.exe", "oskranet-bing"},
        {126, "http://x/setup_oskrabing_x.exe", "oskranet"},
        {126, "http://x/setup_bing.exe", "oskranet"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FuntionImpl::ChannelTagForSite(c.siteId, c.url), c.expected)
            << c.siteId << " " << c.url;
    }
}

TEST(ChannelTagForSite, NonAsciiBytesDoNotDisturbMatching) {
    EXPECT_EQ(FuntionImpl::ChannelTagForSite(106, "http://x/\xc3\x84_BING.exe"), "Bing");
}

TEST(UiLocaleNameForLanguageId, NamesKnownIdsAndSpellsOutOthers) {
    const struct {
        std::uint16_t id;
        const char* expected;
    } cases[] = {
        {0x0000, "Neutral_Neutral"},
        {0x0400, "Default_Default"},
        {0x0804, "Chinese_PRC"},
        {0x0C0A, "Spanish_Spain (International sort)"},
        {0x0414, "Norwegian_Norway (Bokm?l)"},
        {0x042F, "Macedonian (FYROM)_Macedonian (FYROM)"},
        {0x0417, "0x0417_0x0417"},
        {0x0c1b, "0x0c1b_0x0c1b"},
        {0x0812, "0x0812_0x0812"},
        {0x0001, "0x0001_0x0001"},
        {0xffff, "0xffff_0xffff"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FuntionImpl::UiLocaleNameForLanguageId(c.id), c.expected) << c.id;
    }
}

// Sets a variable for one test and puts the old value back afterwards.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(UiLocaleName, FollowsTheProcessLocale) {
    {
        ScopedVariable all("LC_ALL", "de_AT.UTF-8");
        EXPECT_EQ(FuntionImpl::UiLocaleName(), "German_Austria");
    }
    {
        ScopedVariable all("LC_ALL", "ko_KR.JOHAB");
        EXPECT_EQ(FuntionImpl::UiLocaleName(), "0x0812_0x0812");
    }
    {
        ScopedVariable all("LC_ALL", "");
        ScopedVariable messages("LC_MESSAGES", "");
        ScopedVariable lang("LANG", "C.UTF-8");
        EXPECT_EQ(FuntionImpl::UiLocaleName(), "English_United States");
    }
}

}  // namespace
