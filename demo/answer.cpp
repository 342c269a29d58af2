#include "demo/answer.h"

#include <httplib.h>
#include <unistd.h>

#include <algorithm>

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

void writeAnswer(Answer answer, bool cutShort, httplib::Response& res) {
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
    const uint64_t limit = cutShort ? size / 2 : size;
    auto provider = [text = std::move(answer.text), file = std::move(answer.file),
                     buffer = std::string(), size,
                     limit](size_t offset, httplib::DataSink& sink) mutable {
        constexpr size_t kPiece = 256 * 1024;
        if (offset >= limit) {
            if (limit < size) return false;  // closes the connection mid-body
            sink.done();
            return true;
        }
        const auto wanted = static_cast<size_t>(std::min<uint64_t>(kPiece, limit - offset));
        if (!file) return sink.write(text.data() + offset, wanted);
        buffer.resize(wanted);
        const size_t got = file->read(offset, buffer.data(), wanted);
        return got > 0 && sink.write(buffer.data(), got);
    };
    res.set_content_provider(answer.contentType, std::move(provider));
}

}  // namespace demo
