#pragma once
// The pixels of the default window icon, generated at build time from the
// first image of desktop-icons/icon.ico (tools/ico_first_image.cpp).

#include <cstdint>
#include <span>

namespace vemra::config::generated {

extern const std::span<const std::uint8_t> kWindowIconRgba;  // RGBA, rows from the top
extern const std::uint32_t kWindowIconWidth;
extern const std::uint32_t kWindowIconHeight;

}  // namespace vemra::config::generated
