/*
 * Runs one worker that digests a file while it is being written, and lets callers wait for the
 * result. Callers publish final ranges and wishes under m_lock and wake the worker, which takes a
 * snapshot and works on it unlocked. A generation counter tells the worker when its follower is
 * outdated and must be replaced. The checks read the follower only after the worker has gone idle.
 */
#include "platform/package_digests.h"

#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "platform/digest_follower.h"

namespace platform {

bool FinalBytes::contains(std::uint64_t offset, std::uint64_t length) const {
    // Comparing with size - offset avoids overflow in offset + length. With size 100, prefixEnd 40
    // and suffixStart 80, bytes 30 to 39 are final, but 70 to 89 are not, as they reach into the
    // gap.
    if (offset > size || length > size - offset) return false;
    return prefixEnd >= suffixStart || offset + length <= prefixEnd || offset >= suffixStart;
}

PackageDigests::PackageDigests(std::string path, Wanted wanted)
    : m_path(std::move(path)), m_wanted(wanted), m_worker([this] { run(); }) {}

PackageDigests::~PackageDigests() {
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    m_worker.join();
}

void PackageDigests::finished(const FinalBytes& final) {
    std::lock_guard lock(m_lock);
    if (m_final == final) return;
    // Growth of either range keeps the digests so far; only a retreat or a new size discards them.
    const bool takesBack =
        m_final && (final.size != m_final->size || final.prefixEnd < m_final->prefixEnd ||
                    final.suffixStart > m_final->suffixStart);
    m_final = final;
    if (takesBack) startOverLocked();
    wakeLocked();
}

std::optional<std::string> PackageDigests::md5Hex() {
    std::unique_lock lock(m_lock);
    if (!m_wanted.md5) {
        m_wanted.md5 = true;
        wakeLocked();
    }
    if (!settleLocked(lock)) return std::nullopt;
    return m_follower->md5Hex();
}

codesign::MdContextPtr PackageDigests::signatureDigest(const codesign::SignedContent& content) {
    std::unique_lock lock(m_lock);
    if (m_checkedContent != content) {
        m_checkedContent = content;
        wakeLocked();
    }
    if (!settleLocked(lock)) return nullptr;
    return m_follower->signatureDigest(content);
}

int PackageDigests::readError() const {
    std::lock_guard lock(m_lock);
    return m_error;
}

bool PackageDigests::settleLocked(std::unique_lock<std::mutex>& lock) {
    struct stat status {};
    if (::stat(m_path.c_str(), &status) != 0) {
        m_error = errno;
        return false;
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // The follower may be read only while the worker is idle, so this wait must come before the
    // identity check below.
    waitIdleLocked(lock);
    // Another file under the same name has nothing of the digests so far,
    // and a read that failed while the file was being written is tried anew.
    if (m_follower && (m_follower->identity() != std::pair{status.st_dev, status.st_ino} ||
                       m_follower->error() != 0))
        startOverLocked();
    const FinalBytes whole{size, size, size};
    if (m_final != whole) {
        if (m_final && m_final->size != size) startOverLocked();
        m_final = whole;
        wakeLocked();
    }
    waitIdleLocked(lock);
    return m_follower && m_follower->error() == 0;
}

void PackageDigests::waitIdleLocked(std::unique_lock<std::mutex>& lock) {
    // Without m_final the worker never starts a pass, so waiting for idle would not end.
    m_settled.wait(lock, [this] { return (m_idle && !m_pending) || !m_final; });
}

void PackageDigests::startOverLocked() {
    ++m_generation;
    wakeLocked();
}

void PackageDigests::wakeLocked() {
    m_pending = true;
    m_idle = false;
    m_wake.notify_all();
}

void PackageDigests::run() {
    std::uint64_t followed = 0;
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || (m_pending && m_final); });
        if (m_stop) return;
        // Cleared before the snapshot: anything published during the unlocked step sets it again
        // and gets another pass.
        m_pending = false;
        if (!m_follower || followed != m_generation) {
            m_follower = std::make_unique<DigestFollower>(m_path, m_final->size);
            followed = m_generation;
        }
        const FinalBytes final = *m_final;
        const Wanted wanted = m_wanted;
        const auto checkedContent = m_checkedContent;
        // Reading the file can take long; finished() must not block on it.
        lock.unlock();
        const DigestFollower::Step step = m_follower->step(final, wanted, checkedContent);
        lock.lock();
        m_error = m_follower->error();
        // Idle is reported only when the step found nothing to do, the generation still holds and
        // nothing new was published.
        if (step == DigestFollower::Step::Worked || followed != m_generation) {
            m_pending = true;
        } else if (!m_pending) {
            m_idle = true;
            m_settled.notify_all();
        }
    }
}

}  // namespace platform
