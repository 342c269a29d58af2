/*
 * Answers both questions by passing on what the platform layer reports.
 */
#include "base/funtion_impl.h"
#include "platform/os_info.h"

namespace FuntionImpl {

std::string GetOSName() {
    return platform::osDescription();
}

bool IsWow64() {
    return platform::isOs64Bit();
}

}  // namespace FuntionImpl
