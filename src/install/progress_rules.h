// How download progress fills the progress bar.
#pragma once

#include <cstdint>

namespace install {

// Percent of the bar for `downloaded` of `total` bytes: a download of
// Downloader_type 3 fills 10 to 90, any other 0 to 90; the end of a run
// sets 100. Never negative; 0 downloaded counts for an unknown total.
float progressPercent(std::int64_t downloaded, std::int64_t total, std::int32_t downloaderType);

}  // namespace install
