/*
 * Accepts a text only when it is a bare http or https origin. The steps work on views of the
 * caller's text: trim, split at "://", test the scheme, drop one slash, then test host and port; a
 * string is made only on success. Letter case is kept as given. A path, query or user name fails
 * because "/", "?" and "@" are not accepted in a host or port.
 */
#include "weblog/service_origin.h"

#include <cctype>

namespace weblog {
namespace {

bool isSpace(char c) {
    // std::isspace is undefined for negative values, which a plain char may hold for bytes above
    // 127; hence the cast.
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

bool allOf(std::string_view text, bool (*accepted)(char)) {
    for (const char c : text) {
        if (!accepted(c)) return false;
    }
    return !text.empty();
}

bool isHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-';
}

bool isIpv6Char(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isValidPort(std::string_view port) {
    // Five digits at most keep value below 100000, so it cannot overflow. "00080" passes as 80,
    // while "65536" fails the range test.
    if (!allOf(port, isDigit) || port.size() > 5) return false;
    unsigned value = 0;
    for (const char c : port) value = value * 10 + static_cast<unsigned>(c - '0');
    return value >= 1 && value <= 65535;
}

// host[:port], the host possibly a bracketed IPv6 literal.
bool isValidAuthority(std::string_view authority) {
    std::string_view host = authority;
    std::string_view rest;
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        // For "[::1]:8080" close is 4, so "::1" is tested here and ":8080" is left as rest.
        if (close == std::string_view::npos || !allOf(authority.substr(1, close - 1), isIpv6Char))
            return false;
        host = {};
        rest = authority.substr(close + 1);
    } else {
        const std::size_t colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            rest = authority.substr(colon);
        }
        if (!allOf(host, isHostChar)) return false;
    }
    if (rest.empty()) return true;
    return rest.front() == ':' && isValidPort(rest.substr(1));
}

}  // namespace

std::optional<std::string> originFromDiscoveryFile(std::string_view text) {
    std::string_view origin = trimmed(text);
    const std::size_t separator = origin.find("://");
    if (separator == std::string_view::npos) return std::nullopt;
    const std::string_view scheme = origin.substr(0, separator);
    if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https"))
        return std::nullopt;
    std::string_view authority = origin.substr(separator + 3);
    if (authority.ends_with('/')) {
        authority.remove_suffix(1);
        origin.remove_suffix(1);
    }
    if (!isValidAuthority(authority)) return std::nullopt;
    return std::string(origin);
}

}  // namespace weblog
