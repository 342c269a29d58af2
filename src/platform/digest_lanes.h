// Feeds one block of a file to several digests at once: the calling thread
// takes the first, a helper thread of its own each of the others, so a block
// costs the slowest digest's time rather than the sum of them all.
#pragma once

#include <openssl/evp.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace platform {

struct DigestFeed {
    EVP_MD_CTX* context = nullptr;
    // Parts of the block this digest covers, in order.
    std::vector<std::span<const std::uint8_t>> pieces;
};

class DigestLanes {
  public:
    DigestLanes();
    // Ends and joins the helper threads.
    ~DigestLanes();
    DigestLanes(const DigestLanes&) = delete;
    DigestLanes& operator=(const DigestLanes&) = delete;

    // Returns when every feed is in; false when a digest refused its bytes.
    bool update(std::span<const DigestFeed> feeds);

  private:
    class Lane;
    // Made on first need, one per digest beyond the first.
    std::vector<std::unique_ptr<Lane>> m_lanes;
};

}  // namespace platform
