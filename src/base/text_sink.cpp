#include "base/text_sink.h"

#include <algorithm>

namespace base {

std::size_t appendToText(char* data, std::size_t size, std::size_t count, void* sink) {
    auto& target = *static_cast<TextSink*>(sink);
    const std::size_t received = size * count;
    const std::size_t room = target.limit - std::min(target.limit, target.text->size());
    if (received > room && target.overLimit == OverLimit::Fail) return 0;
    try {
        target.text->append(data, std::min(received, room));
    } catch (...) {
        return 0;  // libcurl ends the transfer with an error
    }
    return received;
}

}  // namespace base
