#include "install/progress_rules.h"

#include <algorithm>

namespace install {

float progressPercent(std::int64_t downloaded, std::int64_t total, std::int32_t downloaderType) {
    // Without a total there is nothing to divide by: the bar stays at its
    // start. Counts beyond the total never push the bar past its end.
    const float share =
        total > 0
            ? std::clamp(static_cast<float>(downloaded) / static_cast<float>(total), -1.0f, 1.0f)
            : 0.0f;
    const float percent = downloaderType == 3 ? share * 80 + 10 : share * 90;
    return static_cast<int>(percent) < 0 ? 0 : percent;
}

}  // namespace install
