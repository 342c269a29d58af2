// The names the demo product goes by, shared by the product and its installer.
#pragma once

#include <string_view>

namespace demo::product {

inline constexpr std::string_view kProductName = "Quornhaven Oskra";
inline constexpr std::string_view kPublisher = "Quornhaven";
// The program's file name in the installation folder; Setup starts it by this name.
inline constexpr std::string_view kProgramName = "quornhaven-oskra";
// Set by the build (CMake variable QH_DEMO_PRODUCT_VERSION).
inline constexpr std::string_view kProductVersion = QH_DEMO_PRODUCT_VERSION;

}  // namespace demo::product
