#include "base/printf_template.h"

#include <locale.h>

#include <cstdio>
#include <optional>

namespace base {
namespace {

// Width and precision beyond three digits are refused: no translated text
// needs them, and they would only ask snprintf for huge outputs.
constexpr int kMaxNumberDigits = 3;

constexpr std::string_view kFlags = "-+ #0";
// "#" is undefined for d and i.
constexpr std::string_view kIntFlags = "-+ 0";
constexpr std::string_view kDoubleConversions = "fFeEgGaA";
constexpr std::string_view kStringConversions = "s";
constexpr std::string_view kIntConversions = "di";

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Skips up to kMaxNumberDigits digits at pos; false when there are more.
bool skipNumber(std::string_view pattern, std::size_t& pos) {
    int digits = 0;
    while (pos < pattern.size() && isDigit(pattern[pos])) {
        if (++digits > kMaxNumberDigits) return false;
        ++pos;
    }
    return true;
}

// True when the pattern holds exactly `expected` conversions besides "%%",
// each with only `flags` and a letter of `allowed`.
bool hasConversions(std::string_view pattern, std::string_view flags, std::string_view allowed,
                    int expected) {
    int conversions = 0;
    std::size_t pos = 0;
    while ((pos = pattern.find('%', pos)) != std::string_view::npos) {
        ++pos;
        if (pos < pattern.size() && pattern[pos] == '%') {
            ++pos;
            continue;
        }
        while (pos < pattern.size() && flags.find(pattern[pos]) != std::string_view::npos) ++pos;
        if (!skipNumber(pattern, pos)) return false;
        if (pos < pattern.size() && pattern[pos] == '.') {
            ++pos;
            if (!skipNumber(pattern, pos)) return false;
        }
        if (pos >= pattern.size() || allowed.find(pattern[pos]) == std::string_view::npos) {
            return false;
        }
        ++pos;
        if (++conversions > expected) return false;
    }
    return conversions == expected;
}

// Numbers read the same in every language: the toolkit switches the process
// to the user's locale, whose decimal separator may be a comma.
class ClassicNumbers {
  public:
    ClassicNumbers() : m_classic(newlocale(LC_ALL_MASK, "C", nullptr)) {
        if (m_classic) m_previous = uselocale(m_classic);
    }
    ~ClassicNumbers() {
        if (!m_classic) return;
        uselocale(m_previous);
        freelocale(m_classic);
    }
    ClassicNumbers(const ClassicNumbers&) = delete;
    ClassicNumbers& operator=(const ClassicNumbers&) = delete;

  private:
    locale_t m_classic;
    locale_t m_previous = nullptr;
};

template <typename... Values>
std::optional<std::string> format(const std::string& pattern, Values... values) {
    const ClassicNumbers classic;
    const int length = std::snprintf(nullptr, 0, pattern.c_str(), values...);
    if (length < 0) return std::nullopt;
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern.c_str(), values...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace

std::string formatWithDouble(std::string_view pattern, double value) {
    if (!hasConversions(pattern, kFlags, kDoubleConversions, 1)) return std::string(pattern);
    return format(std::string(pattern), value).value_or(std::string(pattern));
}

std::string formatWithString(std::string_view pattern, std::string_view value) {
    if (!hasConversions(pattern, kFlags, kStringConversions, 1)) return std::string(pattern);
    return format(std::string(pattern), std::string(value).c_str()).value_or(std::string(pattern));
}

std::string formatWithInt(std::string_view pattern, int value) {
    if (!hasConversions(pattern, kIntFlags, kIntConversions, 1)) return std::string(pattern);
    return format(std::string(pattern), value).value_or(std::string(pattern));
}

std::string formatWithTwoInts(std::string_view pattern, int first, int second) {
    if (!hasConversions(pattern, kIntFlags, kIntConversions, 2)) return std::string(pattern);
    return format(std::string(pattern), first, second).value_or(std::string(pattern));
}

}  // namespace base
