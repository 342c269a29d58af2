// Embeds the build's version into every executable that links this object, so
// that the version can be read back from the file without running it.
#include "base/settings_defaults.h"
#include "platform/version_stamp_format.h"

namespace {

using base::defaults::kVersionMajor;
using base::defaults::kVersionMinor;
using base::defaults::kVersionPatch;
using base::defaults::kVersionTweak;

constexpr bool fitsStamp(int part) {
    return part >= 0 && part <= 0xFFFF;
}
static_assert(fitsStamp(kVersionMajor) && fitsStamp(kVersionMinor) && fitsStamp(kVersionPatch) &&
                  fitsStamp(kVersionTweak),
              "each version part must fit in 16 bits");

// Nothing references the stamp; `used` keeps the compiler from dropping it.
__attribute__((used, section(QH_VERSION_STAMP_SECTION))) const platform::VersionStamp kStamp{
    platform::kVersionStampMagic,
    {static_cast<std::uint16_t>(kVersionMajor), static_cast<std::uint16_t>(kVersionMinor),
     static_cast<std::uint16_t>(kVersionPatch), static_cast<std::uint16_t>(kVersionTweak)}};

}  // namespace
