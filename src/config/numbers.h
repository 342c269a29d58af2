// Reading decimal numbers from labels and server answers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace config::detail {

// The number at the start of text as atol reads it, saturated to the type's
// range; nothing when no digit follows the blanks and the sign, so that
// callers can tell "0" from text that is no number at all.
std::optional<std::int32_t> leadingLong32(std::string_view text);
std::optional<std::int64_t> leadingLong64(std::string_view text);

}  // namespace config::detail
