#include "base/funtion_impl.h"
#include "base/utf8.h"

namespace FuntionImpl {

// The locale's charset and the wide form are both UTF-8 here.
std::string ToAnsi(std::string_view text) {
    return base::toValidUtf8(text);
}

std::string ToWide(std::string_view text) {
    return base::toValidUtf8(text);
}

std::string ToUtf8(std::string_view text) {
    return base::toValidUtf8(text);
}

bool EndsWithExe(std::string_view text) {
    return text.size() >= 4 && text.ends_with(".exe");
}

}  // namespace FuntionImpl
