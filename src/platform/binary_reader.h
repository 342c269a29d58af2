// Bounded reading of binary file formats.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <optional>
#include <span>

namespace platform {

// Range-checked random access to a seekable stream. Files may be several GiB
// and hostile, so the format readers fetch only the few bytes they need and
// every range is checked against the stream's size first.
class BoundedReader {
  public:
    using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

    explicit BoundedReader(std::istream& in);
    // A source of `size` bytes read through `readAt`, which may refuse a
    // range inside it: a file that is still being written.
    BoundedReader(std::uint64_t size, ReadAt readAt);

    std::uint64_t size() const { return m_size; }
    // True when [offset, offset + length) lies inside the stream.
    bool contains(std::uint64_t offset, std::uint64_t length) const;
    // Fills `out` from `offset`; false when the range leaves the stream.
    bool read(std::uint64_t offset, std::span<std::uint8_t> out);

    template <std::size_t N>
    std::optional<std::array<std::uint8_t, N>> read(std::uint64_t offset) {
        std::array<std::uint8_t, N> bytes{};
        if (!read(offset, bytes)) return std::nullopt;
        return bytes;
    }

  private:
    std::istream* m_in = nullptr;
    ReadAt m_readAt;
    std::uint64_t m_size = 0;
};

// Integer fields of a buffer in a given byte order. Fields outside the buffer
// read as zero rather than past its end.
class Fields {
  public:
    Fields(std::span<const std::uint8_t> bytes, bool bigEndian)
        : m_bytes(bytes), m_bigEndian(bigEndian) {}

    std::uint16_t u16(std::size_t at) const { return static_cast<std::uint16_t>(load(at, 2)); }
    std::uint32_t u32(std::size_t at) const { return static_cast<std::uint32_t>(load(at, 4)); }
    std::uint64_t u64(std::size_t at) const { return load(at, 8); }

  private:
    std::uint64_t load(std::size_t at, std::size_t width) const;

    std::span<const std::uint8_t> m_bytes;
    bool m_bigEndian;
};

}  // namespace platform
