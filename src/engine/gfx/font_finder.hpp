// Font files by role, found through fontconfig: Old Standard TT for titles, DejaVu Sans for the
// interface. A missing font is a start-up fault the caller reports in one line.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "engine/gfx/renderer.hpp"

namespace engine {

struct FontFiles {
  std::filesystem::path title, interface, interfaceBold;
  const std::filesystem::path& of(FontFace face) const;
};

// Finds all three; on failure returns nothing and sets `error` (naming the font and the
// Debian package that brings it). Initialises fontconfig and finalises it before returning:
// nothing else in the process may be using it meanwhile.
std::optional<FontFiles> findFonts(std::string& error);

}  // namespace engine
