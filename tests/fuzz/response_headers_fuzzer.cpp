// libFuzzer target for everything read from response headers: the probe's
// header text (values, length, range total, Location and where it leads,
// final status) and the ranged request's header lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "download/libcurl_tool.h"
#include "download/package_identity.h"
#include "download/redirect_target.h"
#include "download/response_headers.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    (void)splitHeaderValues(text);
    (void)contentLengthOf(text);
    (void)response_headers::finalStatus(text);
    (void)ifRangeOf(validatorsOf(text));
    if (const auto location = locationTarget(text)) {
        (void)resolveRedirectTarget("https://127.0.0.1:8443/dir/pkg.bin?v=1", *location);
    }
    // The same text line by line, as libcurl hands it to a ranged request.
    RangedRequest request;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string line(rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1));
        rangedHeaderFunc(line.data(), 1, line.size(), &request);
        rest.remove_prefix(line.size());
    }
    for (const std::int64_t firstByte : {std::int64_t{0}, std::int64_t{1048576}}) {
        (void)rangeAnswerAccepted(request.status, request.contentRange, firstByte);
    }
    return 0;
}
