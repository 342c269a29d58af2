// Zip entries made on Unix carry their st_mode in the upper half of the
// external attributes.
#pragma once

namespace demo::product {

inline constexpr int kZipUnixModeShift = 16;

}  // namespace demo::product
