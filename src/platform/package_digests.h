// The digests a downloaded package is checked with: the MD5 of the whole
// file and the digest its code signature covers. A worker thread computes
// them as the package's bytes become final on disk, in order and in fixed
// blocks, reading behind the download; what is final at once is read in one
// pass that feeds every digest. The checks then take the file as it is and
// wait only for what is left.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/signature/openssl_handles.h"
#include "platform/signature/signed_content.h"

namespace platform {

// Which bytes of a file being written are final: [0, prefixEnd) and
// [suffixStart, size).
struct FinalBytes {
    std::uint64_t size = 0;
    std::uint64_t prefixEnd = 0;
    std::uint64_t suffixStart = 0;

    bool contains(std::uint64_t offset, std::uint64_t length) const;
    bool operator==(const FinalBytes&) const = default;
};

class DigestFollower;

class PackageDigests {
  public:
    struct Wanted {
        bool md5 = true;
        bool signature = true;
    };

    PackageDigests(std::string path, Wanted wanted);
    // Stops and joins the worker.
    ~PackageDigests();
    PackageDigests(const PackageDigests&) = delete;
    PackageDigests& operator=(const PackageDigests&) = delete;

    const std::string& path() const { return m_path; }

    // What the download knows now. Fewer final bytes than reported before,
    // or another length, mean bytes are written again: the digests start
    // over.
    void finished(const FinalBytes& final);

    // Both take the file as it now is on disk as final and wait for its
    // digests. Lowercase hex; nothing when the file cannot be read.
    std::optional<std::string> md5Hex();
    // The open digest of `content`, continued from the streamed one where
    // that followed exactly this content; null when the file cannot be read.
    codesign::MdContextPtr signatureDigest(const codesign::SignedContent& content);
    // The errno of the last failed open or read, 0 when there was none.
    int readError() const;

  private:
    void run();
    // Publishes the file on disk as complete and waits until the worker
    // has digested all it can; false when the file is not there.
    bool settleLocked(std::unique_lock<std::mutex>& lock);
    void waitIdleLocked(std::unique_lock<std::mutex>& lock);
    void startOverLocked();
    void wakeLocked();

    const std::string m_path;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;     // for the worker
    std::condition_variable m_settled;  // for the checks
    // All guarded by m_lock.
    Wanted m_wanted;
    std::optional<FinalBytes> m_final;
    std::optional<codesign::SignedContent> m_checkedContent;
    std::uint64_t m_generation = 0;
    bool m_pending = false;  // published, not yet seen by the worker
    bool m_idle = false;
    bool m_stop = false;
    int m_error = 0;
    // The worker's; others read it only while the worker is idle.
    std::unique_ptr<DigestFollower> m_follower;
    std::thread m_worker;  // last: it starts once the rest exists
};

}  // namespace platform
