/*
 * Presents the bytes between two external symbols as a span, without a copy; the end symbol marks
 * one past the last byte.
 */
#include "demo/product/installer/embedded_payload.h"

extern "C" const std::uint8_t qh_demo_payload_begin[];
extern "C" const std::uint8_t qh_demo_payload_end[];

namespace demo::installer {

std::span<const std::uint8_t> embeddedPayload() {
    return {qh_demo_payload_begin,
            static_cast<std::size_t>(qh_demo_payload_end - qh_demo_payload_begin)};
}

}  // namespace demo::installer
