// Color: an 8-bit RGBA colour, written as #RRGGBB in data and code.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// An RGBA colour value that starts as opaque white and can be built and compared in constant
// expressions. Both the numeric and the text form go through hex, which sets alpha to 255, so
// neither can express transparency; mix blends alpha along with the other channels.
struct Color {
  std::uint8_t r = 255, g = 255, b = 255, a = 255;

  constexpr bool operator==(const Color&) const = default;

  // 0xRRGGBB, fully opaque.
  static constexpr Color hex(std::uint32_t rgb) {
    return {static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
            static_cast<std::uint8_t>(rgb), 255};
  }
  // Parses "#RRGGBB"; anything else gives `fallback`.
  static constexpr Color parse(std::string_view text, Color fallback) {
    if (text.size() != 7 || text[0] != '#') return fallback;
    std::uint32_t v = 0;
    for (char c : text.substr(1)) {
      // Earlier digits move up four bits to make room: "1" then "A" gives 0x1A. Six digits fill 24
      // bits, so v cannot overflow.
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<std::uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<std::uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<std::uint32_t>(c - 'A' + 10);
      else
        return fallback;
    }
    return hex(v);
  }
  static constexpr Color parse(std::string_view text) { return parse(text, Color{}); }
  // Linear blend, t in [0, 1].
  static constexpr Color mix(Color from, Color to, double t) {
    auto lerp = [t](std::uint8_t x, std::uint8_t y) {
      // The difference is taken as int, so a falling channel goes negative instead of wrapping.
      // Adding 0.5 makes the truncating cast round: 0 to 255 at t = 0.5 gives 128.
      return static_cast<std::uint8_t>(x + (y - x) * t + 0.5);
    };
    return {lerp(from.r, to.r), lerp(from.g, to.g), lerp(from.b, to.b), lerp(from.a, to.a)};
  }
};

namespace colors {
inline constexpr Color kWhite = Color::hex(0xFFFFFF);
inline constexpr Color kBlack = Color::hex(0x000000);
}  // namespace colors

}  // namespace engine
