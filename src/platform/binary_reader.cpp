/*
 * Reads byte ranges from a stream or a callback after checking them against a known size, and
 * assembles integers from buffers in either byte order.
 */
#include "platform/binary_reader.h"

#include <utility>

namespace platform {

BoundedReader::BoundedReader(std::istream& in) : m_in(&in) {
    m_in->seekg(0, std::ios::end);
    const std::streamoff end = m_in->tellg();
    // tellg gives -1 on failure; the size then stays 0 and reads of one byte or more are refused.
    if (end > 0) m_size = static_cast<std::uint64_t>(end);
}

BoundedReader::BoundedReader(std::uint64_t size, ReadAt readAt)
    : m_readAt(std::move(readAt)), m_size(size) {}

bool BoundedReader::contains(std::uint64_t offset, std::uint64_t length) const {
    // Subtracting avoids the wrap-around that offset + length could have. With size 100, offset 90
    // and length 20, 20 exceeds the 10 bytes left.
    return offset <= m_size && length <= m_size - offset;
}

bool BoundedReader::read(std::uint64_t offset, std::span<std::uint8_t> out) {
    if (!contains(offset, out.size())) return false;
    if (m_readAt) return m_readAt(offset, out);
    // A failed earlier read leaves the stream unusable until cleared.
    m_in->clear();
    m_in->seekg(static_cast<std::streamoff>(offset));
    m_in->read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    return m_in->gcount() == static_cast<std::streamsize>(out.size());
}

std::uint64_t Fields::load(std::size_t at, std::size_t width) const {
    if (at > m_bytes.size() || width > m_bytes.size() - at) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // The most significant byte is taken first: little-endian bytes 34 12 are read from the
        // end and give 0x1234.
        const std::size_t index = m_bigEndian ? at + i : at + width - 1 - i;
        value = (value << 8) | m_bytes[index];
    }
    return value;
}

}  // namespace platform
