/*
 * Parses the archive bytes between the two symbols on the first call and hands that one shared
 * package to later callers.
 */
#include "skin/archive/embedded_skin.h"

#include <cstdint>
#include <mutex>

extern "C" const std::uint8_t qh_skin_archive_begin[];
extern "C" const std::uint8_t qh_skin_archive_end[];

namespace skin {

std::shared_ptr<const SkinPackage> embeddedSkin(std::string& error) {
    static std::once_flag once;
    static std::shared_ptr<const SkinPackage> package;
    static std::string loadError;
    std::call_once(once, [] {
        package = SkinPackage::fromArchive(
            {qh_skin_archive_begin,
             static_cast<std::size_t>(qh_skin_archive_end - qh_skin_archive_begin)},
            loadError);
    });
    // The message is kept too, so later callers learn why although nothing is parsed again.
    if (!package) error = loadError;
    return package;
}

}  // namespace skin
