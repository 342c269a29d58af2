// A strict reader for the requests file's lines, written apart from the
// services' writer so that a test catches escaping the writer gets wrong.
#pragma once

#include <iconv.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace demotest {

// Decided by iconv rather than by code of ours.
inline bool isUtf8(std::string_view text) {
    // Naming the byte order in UTF-32LE keeps iconv from putting a byte order mark in front of the
    // output.
    iconv_t converter = iconv_open("UTF-32LE", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    std::string in(text);
    // UTF-32 takes four bytes per character and a UTF-8 character at least one, so the buffer
    // cannot run out: "abc" fills 12 of its 16 bytes.
    std::string out(text.size() * 4 + 4, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    return result != static_cast<size_t>(-1) && inLeft == 0;
}

namespace detail {

// Covers codes up to 0xFFFF, which is as far as the four hex digits in readString reach. 0xE9
// becomes 0xC3 0xA9: its top bits give 3, its low six bits 0x29.
inline void appendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Reads a JSON string starting at text[pos] == '"'; pos ends after the closing quote.
inline std::optional<std::string> readString(std::string_view text, size_t& pos) {
    if (pos >= text.size() || text[pos] != '"') return std::nullopt;
    std::string value;
    for (++pos; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c == '"') {
            ++pos;
            return value;
        }
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and
        // non-ASCII text would be refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++pos >= text.size()) return std::nullopt;
        static const std::map<char, char> kShort{{'"', '"'},  {'\\', '\\'}, {'/', '/'},
                                                 {'b', '\b'}, {'f', '\f'},  {'n', '\n'},
                                                 {'r', '\r'}, {'t', '\t'}};
        if (const auto found = kShort.find(text[pos]); found != kShort.end()) {
            value += found->second;
            continue;
        }
        if (text[pos] != 'u' || pos + 4 >= text.size()) return std::nullopt;
        const std::string hex(text.substr(pos + 1, 4));
        // stoul alone would also take a sign, leading blanks or "0x", so the four characters are
        // checked first.
        if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
            return std::nullopt;
        }
        const auto code = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        if (code >= 0xD800 && code <= 0xDFFF) return std::nullopt;  // never written by us
        appendUtf8(value, code);
        // Stops on the last hex digit; the loop's own ++pos then steps past it.
        pos += 4;
    }
    return std::nullopt;
}

}  // namespace detail

// An object whose members are all strings, in strict JSON; nothing otherwise.
inline std::optional<std::map<std::string, std::string>> readStringObject(std::string_view text) {
    if (!isUtf8(text)) return std::nullopt;
    std::map<std::string, std::string> members;
    size_t pos = 0;
    if (text.empty() || text[pos++] != '{') return std::nullopt;
    // No blanks are skipped between tokens. After a comma readString must find a quote, so
    // {"a":"b",} gives nothing.
    while (pos < text.size() && text[pos] != '}') {
        if (!members.empty() && text[pos++] != ',') return std::nullopt;
        auto name = detail::readString(text, pos);
        if (!name || pos >= text.size() || text[pos++] != ':') return std::nullopt;
        auto value = detail::readString(text, pos);
        // emplace reports false for a name already present, so a repeated member refuses the whole
        // object.
        if (!value || !members.emplace(*name, *value).second) return std::nullopt;
    }
    // pos must be on the closing brace and that brace must be the last byte. A missing brace
    // leaves pos at the end and fails here too.
    if (pos + 1 != text.size()) return std::nullopt;
    return members;
}

}  // namespace demotest
