// The candidate addresses a session shares with its runs.
#include "install/candidate_addresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace {

using testing::ElementsAre;

TEST(CandidateAddresses, TheAdviceIsTheChosenAddressElseACandidateOfTheAskedKind) {
    install::CandidateAddresses candidates;
    candidates.reset({"https://cdn.q.com/a.exe"});
    // What a run adds counts like the record's own candidates.
    candidates.add("https://www.q.com/b.exe");
    const std::pair<std::int32_t, const char*> cases[] = {
        {1, "https://www.q.com/b.exe"},
        {2, "https://cdn.q.com/a.exe"},
        {3, "https://www.q.com/b.exe"},
        {0, ""},
        {5, ""},
    };
    for (const auto& [downloaderType, advice] : cases) {
        EXPECT_EQ(candidates.adviceAddress(downloaderType), advice) << downloaderType;
    }
    candidates.choose("https://mirror.example/c.exe");
    for (const std::int32_t downloaderType : {1, 2, 3, 5}) {
        EXPECT_EQ(candidates.adviceAddress(downloaderType), "https://mirror.example/c.exe");
    }
}

// A new run starts from the record's list; the address the last run chose
// stays for the advice link until the new run chooses.
TEST(CandidateAddresses, AResetKeepsTheChosenAddress) {
    install::CandidateAddresses candidates;
    candidates.reset({"https://www.q.com/b.exe"});
    candidates.add("https://landing.example/x.exe");
    candidates.choose("https://landing.example/x.exe");
    candidates.reset({"https://www.q.com/b.exe"});
    EXPECT_THAT(candidates.list(), ElementsAre("https://www.q.com/b.exe"));
    EXPECT_EQ(candidates.chosen(), "https://landing.example/x.exe");
}

// The run's thread writes while the UI thread reads.
TEST(CandidateAddresses, ARunAndTheAdviceLinkShareThem) {
    install::CandidateAddresses candidates;
    std::thread run([&] {
        for (int i = 0; i < 1000; ++i) {
            candidates.add("https://www.q.com/" + std::to_string(i));
            candidates.choose("https://www.q.com/" + std::to_string(i));
        }
    });
    for (int i = 0; i < 1000; ++i) {
        const std::string advice = candidates.adviceAddress(3);
        EXPECT_TRUE(advice.empty() || advice.starts_with("https://www.q.com/"));
    }
    run.join();
    EXPECT_EQ(candidates.list().size(), 1000u);
    EXPECT_EQ(candidates.chosen(), "https://www.q.com/999");
}

}  // namespace
