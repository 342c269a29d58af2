#include "demo/answer.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace demo {

FileSlice::FileSlice(int fd, uint64_t offset, uint64_t length)
    : m_fd(fd), m_offset(offset), m_length(length) {}

FileSlice::~FileSlice() {
    ::close(m_fd);
}

size_t FileSlice::read(uint64_t position, char* buffer, size_t max) const {
    if (position >= m_length) return 0;
    const auto wanted = static_cast<size_t>(std::min<uint64_t>(max, m_length - position));
    const ssize_t got = ::pread(m_fd, buffer, wanted, static_cast<off_t>(m_offset + position));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

Answer textAnswer(int status, std::string contentType, std::string text) {
    Answer answer;
    answer.status = status;
    answer.contentType = std::move(contentType);
    answer.text = std::move(text);
    return answer;
}

Answer notFound() {
    return textAnswer(404, "text/plain", "not found\n");
}

namespace {

constexpr size_t kPiece = 256 * 1024;
// A paced body goes out in pieces of a tenth of a second's worth, so that
// progress stays smooth and a pause never sleeps long.
constexpr uint64_t kPacedPiecesPerSecond = 10;
constexpr std::chrono::milliseconds kHoldSlice{200};

// Sleeps until `sent` bytes are due at `rate` bytes per second since `start`.
void waitUntilDue(std::chrono::steady_clock::time_point start, uint64_t sent, uint64_t rate) {
    const auto due = start + std::chrono::microseconds(sent * 1'000'000 / rate);
    std::this_thread::sleep_until(due);
}

}  // namespace

void writeAnswer(Answer answer, const BodyPacing& pacing, httplib::Response& res) {
    res.status = answer.status;
    for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    const uint64_t size = answer.file ? answer.file->length() : answer.text.size();
    if (size == 0) {
        // httplib adds "Content-Length: 0" itself.
        res.set_header("Content-Type", answer.contentType);
        return;
    }
    // Our own Content-Length with a provider of unknown length keeps httplib
    // from applying the Range header a second time to what we already cut.
    res.set_header("Content-Length", std::to_string(size));
    constexpr unsigned kWhole = 10;
    const uint64_t limit = pacing.sentTenths >= kWhole ? size : size * pacing.sentTenths / kWhole;
    const uint64_t rate = pacing.bytesPerSecond;
    const size_t piece =
        rate == 0
            ? kPiece
            : static_cast<size_t>(std::clamp<uint64_t>(rate / kPacedPiecesPerSecond, 1, kPiece));
    auto provider = [text = std::move(answer.text), file = std::move(answer.file),
                     buffer = std::string(), size, limit, rate, piece, hold = pacing.holdWhile,
                     start = std::chrono::steady_clock::now()](size_t offset,
                                                               httplib::DataSink& sink) mutable {
        if (offset >= limit) {
            if (limit < size) return false;  // closes the connection mid-body
            sink.done();
            return true;
        }
        for (Hold next = hold ? hold(kHoldSlice) : Hold::Send; next != Hold::Send;
             next = hold(kHoldSlice)) {
            // A paused answer ends when its client goes, so that abandoned
            // connections do not use up the server's workers.
            if (next == Hold::Stop || !sink.is_writable()) return false;
            // The pace counts from where the pause ended.
            start += kHoldSlice;
        }
        if (rate != 0) waitUntilDue(start, offset, rate);
        const auto wanted = static_cast<size_t>(std::min<uint64_t>(piece, limit - offset));
        if (!file) return sink.write(text.data() + offset, wanted);
        buffer.resize(wanted);
        const size_t got = file->read(offset, buffer.data(), wanted);
        return got > 0 && sink.write(buffer.data(), got);
    };
    res.set_content_provider(answer.contentType, std::move(provider));
}

}  // namespace demo
