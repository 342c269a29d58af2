// Which bytes of a file a Range header asks for.
#pragma once

#include <cstdint>
#include <string_view>

namespace demo {

struct RangeChoice {
    enum class Kind {
        Whole,          // no usable Range header: the whole file, status 200
        Part,           // status 206 with first/length
        Unsatisfiable,  // status 416
    };
    Kind kind = Kind::Whole;
    uint64_t first = 0;
    uint64_t length = 0;
};

// header is the Range header value ("" when absent); size the file's size.
RangeChoice chooseRange(std::string_view header, uint64_t size);

}  // namespace demo
