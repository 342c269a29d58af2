#include "demo/byte_ranges.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace demo {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Nothing for an empty text or anything but plain digits.
std::optional<uint64_t> number(std::string_view text) {
    uint64_t value = 0;
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) return std::nullopt;
    return value;
}

RangeChoice part(uint64_t first, uint64_t last) {
    return {RangeChoice::Kind::Part, first, last - first + 1};
}

}  // namespace

RangeChoice chooseRange(std::string_view header, uint64_t size) {
    constexpr std::string_view unit = "bytes=";
    const RangeChoice whole{RangeChoice::Kind::Whole, 0, size};
    const RangeChoice unsatisfiable{RangeChoice::Kind::Unsatisfiable, 0, 0};

    header = trimmed(header);
    // Other units and malformed values may be ignored, which serves the whole file.
    if (!header.starts_with(unit)) return whole;
    const auto ranges = header.substr(unit.size());
    // httplib would relabel the answer to several ranges as multipart while we
    // stream one body, so they are refused instead; no client of ours asks for them.
    if (ranges.find(',') != std::string_view::npos) return unsatisfiable;
    const auto dash = ranges.find('-');
    if (dash == std::string_view::npos) return whole;
    const auto firstText = trimmed(ranges.substr(0, dash));
    const auto lastText = trimmed(ranges.substr(dash + 1));
    const auto first = number(firstText);
    const auto last = number(lastText);
    if ((!firstText.empty() && !first) || (!lastText.empty() && !last)) return whole;

    if (!first) {
        if (!last) return whole;
        // "-n": the final n bytes.
        if (*last == 0 || size == 0) return unsatisfiable;
        return part(size - std::min(*last, size), size - 1);
    }
    if (last && *last < *first) return whole;
    if (*first >= size) return unsatisfiable;
    return part(*first, last ? std::min(*last, size - 1) : size - 1);
}

}  // namespace demo
