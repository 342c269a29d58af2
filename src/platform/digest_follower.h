// The digests of one version of a file being written, advanced one block at
// a time over its final bytes: the MD5 of the whole file and the digest of
// what its code signature covers, as far as that can be known yet. Used by
// one thread at a time; PackageDigests runs it on its worker.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/digest_lanes.h"
#include "platform/package_digests.h"
#include "platform/signature/openssl_handles.h"
#include "platform/signature/signed_content.h"

namespace platform {

class DigestFollower {
  public:
    enum class Step { Worked, Idle, Failed };

    // Opens the file; a failure shows in error().
    DigestFollower(const std::string& path, std::uint64_t size);
    ~DigestFollower();
    DigestFollower(const DigestFollower&) = delete;
    DigestFollower& operator=(const DigestFollower&) = delete;

    // The opened file's device and inode, to tell a replaced file.
    std::pair<dev_t, ino_t> identity() const { return m_identity; }
    int error() const { return m_error; }

    // One block read and digested, or what the signature covers learned;
    // Idle when nothing can be done with the bytes final so far.
    // `checkedContent` is what the check found the signature to cover; it
    // replaces any guess.
    Step step(const FinalBytes& final, const PackageDigests::Wanted& wanted,
              const std::optional<codesign::SignedContent>& checkedContent);

    // Lowercase hex once every byte is in.
    std::optional<std::string> md5Hex() const;
    // A copy of the open digest once all of `content` is in, exactly as given.
    codesign::MdContextPtr signatureDigest(const codesign::SignedContent& content) const;

  private:
    Step stepOnce(const FinalBytes& final, const PackageDigests::Wanted& wanted,
                  const std::optional<codesign::SignedContent>& checkedContent);

    struct Running {
        codesign::MdContextPtr context;
        // Every byte it covers before this offset is in.
        std::uint64_t position = 0;
    };
    struct Block {
        std::uint64_t from = 0;
        std::uint64_t to = 0;
    };

    bool learnContent(const FinalBytes& final, const PackageDigests::Wanted& wanted,
                      const std::optional<codesign::SignedContent>& checkedContent);
    void adopt(const codesign::SignedContent& content, bool complete);
    std::optional<std::uint64_t> md5Next() const;
    std::optional<std::uint64_t> signatureNext() const;
    std::optional<Block> nextBlock(const FinalBytes& final) const;
    bool readFully(std::uint64_t offset, std::span<std::uint8_t> out);
    Step fail(int error);

    std::uint64_t m_size;
    int m_fd = -1;
    std::pair<dev_t, ino_t> m_identity{};
    int m_error = 0;
    Running m_md5;
    Running m_signature;
    std::optional<codesign::SignedContent> m_content;
    bool m_contentComplete = false;
    std::optional<FinalBytes> m_previewedAt;
    std::vector<std::uint8_t> m_block;
    DigestLanes m_lanes;
};

}  // namespace platform
