// The product's zip, built into the installer.
#pragma once

#include <cstdint>
#include <span>

namespace demo::installer {

std::span<const std::uint8_t> embeddedPayload();

}  // namespace demo::installer
