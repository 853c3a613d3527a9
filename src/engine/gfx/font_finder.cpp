// Font lookup through fontconfig. Only an exact family match counts: fontconfig would
// otherwise answer with any font at all.
#include "engine/gfx/font_finder.hpp"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

// Resolves each font role to a file path by asking fontconfig for its best match and keeping the
// answer only if its family is the one requested. findFonts initialises the library before the
// queries and yields either all three paths or none; FontFiles::of then picks a path by role.
std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::optional<std::filesystem::path> match(const char* family, bool bold) {
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, FC_SLANT_ROMAN);
  // Both substitutions must precede FcFontMatch: the first applies the configured rules to the
  // pattern, the second fills in properties still unset.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* found = FcFontMatch(nullptr, pat, &result);
  std::optional<std::filesystem::path> out;
  if (found) {
    FcChar8* fam = nullptr;
    FcChar8* file = nullptr;
    // fam and file point into found, so the comparison and the copy into a path must finish before
    // found is destroyed. Letter case is ignored on both sides.
    if (FcPatternGetString(found, FC_FAMILY, 0, &fam) == FcResultMatch &&
        FcPatternGetString(found, FC_FILE, 0, &file) == FcResultMatch &&
        lower(reinterpret_cast<const char*>(fam)) == lower(family)) {
      out = std::filesystem::path(reinterpret_cast<const char*>(file));
    }
    FcPatternDestroy(found);
  }
  FcPatternDestroy(pat);
  return out;
}

}  // namespace

const std::filesystem::path& FontFiles::of(FontFace face) const {
  switch (face) {
    case FontFace::Title:
      return title;
    case FontFace::Interface:
      return interface;
    case FontFace::InterfaceBold:
      return interfaceBold;
  }
  // A value without a case above gets the regular interface font.
  return interface;
}

std::optional<FontFiles> findFonts(std::string& error) {
  if (!FcInit()) {
    error = "fontconfig could not be initialised";
    return std::nullopt;
  }
  // Only the three paths outlive the search: fontconfig is finalised on every way out, so the
  // process keeps none of its configuration or caches (and a leak check finds none of it).
  struct Finalise {
    ~Finalise() { FcFini(); }
  } finalise;
  FontFiles files;
  auto title = match("Old Standard TT", false);
  if (!title) {
    error = "font \"Old Standard TT\" not found (apt-get install fonts-oldstandard)";
    return std::nullopt;
  }
  auto sans = match("DejaVu Sans", false);
  auto bold = match("DejaVu Sans", true);
  if (!sans || !bold) {
    error = "font \"DejaVu Sans\" not found (apt-get install fonts-dejavu-core)";
    return std::nullopt;
  }
  files.title = *title;
  files.interface = *sans;
  files.interfaceBold = *bold;
  return files;
}

}  // namespace engine
