// Reading UTF-8 one character at a time: the one decoder behind the settings reader's check of
// its lines and the messages' escaping of what they quote.
#pragma once

#include <cstddef>
#include <string_view>

namespace engine {

struct CodePoint {
  char32_t value;
  std::size_t bytes;
  bool wellFormed;
};

// The character starting at text[i] (i < text.size()). A byte that does not start a well-formed
// sequence in its shortest form (no surrogates, nothing past U+10FFFF) is one ill-formed
// character, U+FFFD, a byte long.
inline CodePoint decodeUtf8At(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t length = 0;
  char32_t value = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return {0xFFFD, 1, false};
  }
  if (i + length > text.size()) return {0xFFFD, 1, false};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0xFFFD, 1, false};
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return {0xFFFD, 1, false};
  return {value, length, true};
}

// Whether all of `text` is well-formed UTF-8.
inline bool isWellFormedUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const CodePoint c = decodeUtf8At(text, i);
    if (!c.wellFormed) return false;
    i += c.bytes;
  }
  return true;
}

}  // namespace engine
