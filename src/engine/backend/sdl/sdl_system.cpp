// SDL start-up, window, events and image decoding.
#include "engine/backend/sdl/sdl_system.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/io/json.hpp"

namespace engine {
namespace {

// padEvent casts SDL's axis number straight to PadAxis, so the two numberings have to agree. If
// either changes, the build stops here instead of one stick's axis moving another.
static_assert(SDL_CONTROLLER_AXIS_LEFTX == static_cast<int>(PadAxis::LeftX) &&
              SDL_CONTROLLER_AXIS_LEFTY == static_cast<int>(PadAxis::LeftY) &&
              SDL_CONTROLLER_AXIS_RIGHTX == static_cast<int>(PadAxis::RightX) &&
              SDL_CONTROLLER_AXIS_RIGHTY == static_cast<int>(PadAxis::RightY));

// `known` is the real verdict: for a button without a case here, X and Y for example, it is false
// and the returned Count is only a filler. padEvent drops the press in that case.
PadButton padButton(Uint8 b, bool& known) {
  known = true;
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::B;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::DpadRight;
    default:
      known = false;
      return PadButton::Count;
  }
}

// SDL2_image's SVG loader, called through a frame of our own: the loader loses its parsed
// picture (16 bytes) when an SVG parses to no size, and the leak check's short stacks through
// the stripped libraries end at the caller of this frame, SdlImageDecoder::decode, which
// tools/lsan.supp names for it.
[[gnu::noinline]] SDL_Surface* rasteriseSvg(SDL_RWops* rw, int width, int height) {
  // The stream stays the caller's: this call does not close it, and both callers do so straight
  // afterwards.
  return IMG_LoadSizedSVG_RW(rw, width, height);
}

// Tests against fixed characters, so unlike std::isspace it does not depend on the locale and
// takes bytes above 127 without harm.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where the root element's start tag begins, past a byte order mark, the XML declaration,
// comments and a doctype; npos when what follows is not "<svg".
std::size_t rootTag(std::string_view t) {
  // The three bytes are the UTF-8 byte order mark, skipped only at the very start of the text.
  std::size_t i = t.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < t.size()) {
    while (i < t.size() && isSpace(t[i])) ++i;
    // Gives the index just after the next `end`. When there is none it gives npos, which is past
    // any size, so the loop ends and an unclosed comment is refused.
    auto past = [&](std::string_view end) {
      const std::size_t e = t.find(end, i);
      return e == std::string_view::npos ? e : e + end.size();
    };
    // Comments have to be tried before the general "<!" case: in "<!-- a>b -->" a search for '>'
    // would stop inside the comment, and its tail would be taken for the root.
    if (t.substr(i, 4) == "<!--")
      i = past("-->");
    else if (t.substr(i, 2) == "<?" || t.substr(i, 2) == "<!")
      i = past(">");  // a doctype with a subset of its own stops early, and is refused below
    else if (t.substr(i, 4) == "<svg" && i + 4 < t.size() &&
             (isSpace(t[i + 4]) || t[i + 4] == '>' || t[i + 4] == '/'))
      return i;
    else
      break;
  }
  // Reached for another root, for a longer name such as "<svgx", and for text that runs out before
  // any tag.
  return std::string_view::npos;
}

// The views point into the SVG text given to readAttributes, so that text must outlive them. The
// quote mark is kept because a value may hold the other kind, and svgBand has to write it back as
// it was.
struct Attribute {
  std::string_view name, value;
  char quote;
};

// The attributes of the start tag at `at` ("<svg ..."), and where the tag's own text ends (at
// its '>' or "/>"); false when the tag does not parse.
bool readAttributes(std::string_view t, std::size_t at, std::vector<Attribute>& out,
                    std::size_t& end) {
  // Steps over the four characters of "<svg", which rootTag has already matched.
  std::size_t i = at + 4;
  for (;;) {
    while (i < t.size() && isSpace(t[i])) ++i;
    if (i >= t.size()) return false;
    // `end` is left on the '>' or the '/', so whoever copies the text from there on keeps the
    // tag's own way of closing.
    if (t[i] == '>' || t.substr(i, 2) == "/>") {
      end = i;
      return true;
    }
    const std::size_t name = i;
    while (i < t.size() && !isSpace(t[i]) && t[i] != '=' && t[i] != '>' && t[i] != '/') ++i;
    // A stray '=' or a '/' without '>' after it gives an empty name, and the whole tag is refused.
    if (i == name) return false;
    Attribute a{t.substr(name, i - name), {}, '"'};
    while (i < t.size() && isSpace(t[i])) ++i;
    // XML has no attributes without a value, so a bare name refuses the tag too.
    if (i >= t.size() || t[i] != '=') return false;
    ++i;
    while (i < t.size() && isSpace(t[i])) ++i;
    if (i >= t.size() || (t[i] != '"' && t[i] != '\'')) return false;
    a.quote = t[i];
    // Only the same mark that opened the value closes it, so a value may hold a '>' or the other
    // quote without ending the tag early.
    const std::size_t close = t.find(a.quote, i + 1);
    if (close == std::string_view::npos) return false;
    a.value = t.substr(i + 1, close - i - 1);
    out.push_back(a);
    i = close + 1;
  }
}

// Numbers as SVG writes them, separated by spaces or commas, each optionally in "px".
bool readNumbers(std::string_view v, std::span<double> out, bool px) {
  // Reads exactly as many numbers as `out` has places: "0 0 400 200" fills a viewBox, and with
  // `px` set "12px" gives 12. Other units are refused, since "10em" stops at the 'e' and the
  // closing test finds text left over. On false, `out` may be partly written.
  std::size_t i = 0;
  for (double& n : out) {
    while (i < v.size() && (isSpace(v[i]) || v[i] == ',')) ++i;
    const auto r = std::from_chars(v.data() + i, v.data() + v.size(), n);
    // from_chars also accepts "inf" and "nan", which would pass into the band arithmetic if they
    // were not turned away here.
    if (r.ec != std::errc() || !std::isfinite(n)) return false;
    i = static_cast<std::size_t>(r.ptr - v.data());
    if (px && v.substr(i, 2) == "px") i += 2;
  }
  while (i < v.size() && isSpace(v[i])) ++i;
  return i == v.size();
}

bool sameScale(double a, double b) {
  return std::fabs(a - b) <= 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

// The surface stays the caller's to free. The image holds tightly packed rows of four bytes a
// pixel, and nothing is returned when SDL cannot convert the format.
std::optional<Image> fromSurface(SDL_Surface* s) {
  Image img;
  img.width = s->w;
  img.height = s->h;
  img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  // Goes row by row because a surface's pitch may be wider than its pixels: rows of 3 pixels need
  // 12 bytes but may lie 16 apart. One copy of the whole block would then slant the picture.
  auto copyRows = [&img](const SDL_Surface* from) {
    for (int y = 0; y < img.height; ++y)
      std::memcpy(&img.rgba[static_cast<std::size_t>(y) * img.width * 4],
                  static_cast<const std::uint8_t*>(from->pixels) +
                      static_cast<std::ptrdiff_t>(y) * from->pitch,
                  static_cast<std::size_t>(img.width) * 4);
  };
  // SVG comes out of SDL_image as RGBA already: copied as it is, without a converted twin.
  if (s->format->format == SDL_PIXELFORMAT_RGBA32 && !SDL_MUSTLOCK(s)) {
    copyRows(s);
    return img;
  }
  // Other layouts, such as a palette or RGB without alpha, are converted into a second surface
  // that is owned and freed here. RGBA32 means the byte order R, G, B, A in memory on every
  // machine.
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
  if (!rgba) return std::nullopt;
  SDL_LockSurface(rgba);
  copyRows(rgba);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return img;
}

}  // namespace

// `ok_` is set last, so every early return leaves it false with the reason in `error_`. The
// constructor still completes in those cases, so the destructor runs and shuts down whatever had
// been started.
SdlLibrary::SdlLibrary(bool video) : video_(video) {
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");  // touch acts as the pointer
  const Uint32 flags = SDL_INIT_EVENTS | (video ? SDL_INIT_VIDEO : 0);
  if (SDL_Init(flags) != 0) {
    error_ = SDL_GetError();
    return;
  }
  // Pads are welcome, never needed: a system without them plays on.
  if (video) SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
  if (video) {
    // With no display at all SDL falls back to its offscreen driver, which opens "windows"
    // nobody can see. Only a driver asked for by name (tests set it) is taken as a display.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    const bool headlessDriver =
        driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // With SDL_VIDEODRIVER set to "offscreen" and that driver running, start-up goes on. With the
    // variable unset, or naming something else, the same driver means that no display was found.
    if (headlessDriver && !(asked && std::strcmp(asked, driver) == 0)) {
      error_ = "no display found; set DISPLAY or WAYLAND_DISPLAY";
      return;
    }
  }
  // IMG_Init returns the set of loaders that are ready, so the PNG bit itself is tested.
  if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) == 0) {
    error_ = IMG_GetError();
    return;
  }
  ok_ = true;
}

SdlLibrary::~SdlLibrary() {
  IMG_Quit();
  SDL_Quit();
}

std::string SdlLibrary::prefPath() {
  // SDL allocates this string and the caller has to give it back with SDL_free, hence the copy
  // before it is released.
  char* p = SDL_GetPrefPath("", "ironmire");
  if (!p) return {};
  std::string out(p);
  SDL_free(p);
  return out;
}

std::optional<std::string> svgBand(std::string_view svg, int width, int height, int top, int rows) {
  // An empty band or one reaching outside the picture is refused first, which also keeps the
  // divisions by `height` below away from zero.
  if (width <= 0 || height <= 0 || rows <= 0 || top < 0 || top + rows > height) return std::nullopt;
  const std::size_t at = rootTag(svg);
  if (at == std::string_view::npos) return std::nullopt;
  std::vector<Attribute> attributes;
  std::size_t end = 0;
  if (!readAttributes(svg, at, attributes, end)) return std::nullopt;
  double w = 0, h = 0, box[4] = {0, 0, 0, 0};
  // Counts the three attributes a band needs. Exactly three must be read: a repeat on top of all
  // three makes four, and a repeat standing in for a missing one leaves that one at zero, which
  // the size tests refuse.
  int found = 0;
  for (const Attribute& a : attributes) {
    bool read = true;
    if (a.name == "width")
      read = readNumbers(a.value, std::span(&w, 1), true);
    else if (a.name == "height")
      read = readNumbers(a.value, std::span(&h, 1), true);
    else if (a.name == "viewBox")
      read = readNumbers(a.value, box, false);
    else
      continue;
    if (!read) return std::nullopt;
    ++found;
  }
  if (found != 3 || w <= 0 || h <= 0 || box[2] <= 0 || box[3] <= 0) return std::nullopt;
  // First the viewBox must have the proportions of the root's size, then the asked size must too.
  // A root of 200 x 100 with viewBox "0 0 400 200" passes at 800 x 400 (2 and 2, then 4 and 4) but
  // not at 800 x 300 (4 against 3).
  if (!sameScale(box[2] / w, box[3] / h) || !sameScale(width / w, height / h)) return std::nullopt;
  char sized[160];
  // For that root at 800 x 400, the band with top 100 and 50 rows gets height 100 * 50 / 400 =
  // 12.5 and viewBox "0 50 400 25". Drawn at the same scale of 4 it fills exactly 50 rows. A
  // number takes at most 16 characters at nine digits, so the text fits the buffer.
  std::snprintf(
      sized, sizeof sized, " width=\"%.9g\" height=\"%.9g\" viewBox=\"%.9g %.9g %.9g %.9g\"", w,
      h * rows / height, box[0], box[1] + box[3] * top / height, box[2], box[3] * rows / height);
  std::string out(svg.substr(0, at + 4));
  for (const Attribute& a : attributes) {
    // The old size and viewBox must go, since an attribute given twice makes the tag malformed.
    if (a.name == "width" || a.name == "height" || a.name == "viewBox") continue;
    out += ' ';
    out += a.name;
    out += '=';
    out += a.quote;
    out += a.value;
    out += a.quote;
  }
  out += sized;
  // From the tag's closing mark on, the text is copied unchanged, so each band carries the whole
  // drawing and only its view differs.
  out += svg.substr(end);
  return out;
}

// The smallest of three limits wins, and is raised to 1 when a small picture gives 0. With eight
// bands allowed, 1024 x 1024 has 1048576 pixels, which is 5 times 196608 and a rest, so it gets 5
// bands; 2048 x 2048 would allow 21 and gets 8.
int SdlImageDecoder::bandsFor(int width, int height) const {
  // Below these a band's own parse of the file outweighs the rows it saves.
  constexpr long kMinBandPixels = 192L * 1024;
  constexpr int kMinBandRows = 64;
  const long pixels = static_cast<long>(width) * height;
  return static_cast<int>(
      std::max(1L, std::min({static_cast<long>(maxBands_), static_cast<long>(height / kMinBandRows),
                             pixels / kMinBandPixels})));
}

// Works in three steps: cut the rows, write an SVG text for each band, then draw them all into one
// image. If any band fails nothing is returned, and decode falls back to drawing the picture
// whole.
std::optional<Image> SdlImageDecoder::decodeSvgInBands(std::span<const std::uint8_t> bytes,
                                                       int width, int height, int bands) const {
  // Each band is drawn with two rows more on either side: the rasteriser gives a clear pixel
  // the colour of its inked neighbours (so smooth filtering shows no dark fringe), and a
  // band's own edge rows lack some of theirs.
  constexpr int kOverlap = 2;
  struct Band {
    int top, rows;  // of the picture
    int from, to;   // the rows drawn for it
  };
  std::vector<Band> cut;
  for (int b = 0; b < bands; ++b) {
    // Each band ends where the next one's formula begins, so no row is missed or drawn twice and
    // the remainder is spread out. A height of 1000 in 3 bands gives tops 0, 333 and 666 with 333,
    // 333 and 334 rows; the middle one is drawn from 331 to 668.
    const int top = height * b / bands, rows = height * (b + 1) / bands - top;
    cut.push_back(
        {top, rows, std::max(0, top - kOverlap), std::min(height, top + rows + kOverlap)});
  }
  const std::string_view svg(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // All texts are finished before a thread starts. SDL_RWFromConstMem reads from the string in
  // place, so the strings must neither move nor change while bands are drawn.
  std::vector<std::string> texts;
  for (const Band& band : cut) {
    auto text = svgBand(svg, width, height, band.from, band.to - band.from);
    // SDL takes the length as an int, so a longer text could not be passed on.
    if (!text || text->size() > static_cast<std::size_t>(INT32_MAX)) return std::nullopt;
    texts.push_back(std::move(*text));
  }
  Image out;
  out.width = width;
  out.height = height;
  out.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  // One char a band, not vector<bool>: that packs its flags into shared bytes, and threads setting
  // neighbouring flags would race.
  std::vector<char> drawn(static_cast<std::size_t>(bands), 0);
  // Runs on several threads at once without a lock, because each call writes only its own band's
  // rows of `out` and its own flag. An early return leaves the flag at 0, which marks the band as
  // failed.
  auto draw = [&](int b) {
    const Band& band = cut[static_cast<std::size_t>(b)];
    const std::string& text = texts[static_cast<std::size_t>(b)];
    SDL_RWops* rw = SDL_RWFromConstMem(text.data(), static_cast<int>(text.size()));
    if (!rw) return;
    const int drawnRows = band.to - band.from;
    SDL_Surface* s = rasteriseSvg(rw, width, drawnRows);
    SDL_RWclose(rw);
    if (!s) return;
    // Worked in float, the band's size may round up by a pixel past its rows: those are cut.
    if (s->w >= width && s->h >= drawnRows && s->format->format == SDL_PIXELFORMAT_RGBA32 &&
        !SDL_MUSTLOCK(s)) {
      // Skips the overlap above the band, two rows for a middle band and none for the first, and
      // copies only the rows the band owns.
      for (int y = 0; y < band.rows; ++y)
        std::memcpy(&out.rgba[static_cast<std::size_t>(band.top + y) * width * 4],
                    static_cast<const std::uint8_t*>(s->pixels) +
                        static_cast<std::ptrdiff_t>(band.top - band.from + y) * s->pitch,
                    static_cast<std::size_t>(width) * 4);
      drawn[static_cast<std::size_t>(b)] = 1;
    }
    SDL_FreeSurface(s);
  };
  std::vector<std::thread> helpers;
  try {
    // Starts at 1 because the calling thread draws band 0 itself.
    for (int b = 1; b < bands; ++b)
      helpers.emplace_back([&draw, b] {
        draw(b);
        // Has to run on the helper itself, after its last SDL call, since it frees the data of the
        // thread that calls it.
        SDL_TLSCleanup();
      });
  } catch (const std::system_error&) {
    // No more threads to be had: this one draws the bands left.
  }
  draw(0);
  // Picks up the bands that got no thread. If 5 were wanted and only two helpers started, those
  // have bands 1 and 2, and this draws 3 and 4.
  for (int b = static_cast<int>(helpers.size()) + 1; b < bands; ++b) draw(b);
  // The helpers use this function's locals by reference, so they must finish before the flags are
  // read and before anything here is destroyed.
  for (auto& t : helpers) t.join();
  if (std::find(drawn.begin(), drawn.end(), 0) != drawn.end()) return std::nullopt;
  return out;
}

// On failure returns nothing and puts one line starting with the file's name in `error`; a band
// attempt that fails leaves `error` alone. `width` and `height` matter only for an SVG, while
// other formats come out at their own size.
std::optional<Image> SdlImageDecoder::decode(std::span<const std::uint8_t> bytes,
                                             const std::filesystem::path& file, int width,
                                             int height, std::string& error) const {
  // The upper limit is that of the int length SDL_RWFromConstMem takes.
  if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
    error = shownFileName(file.filename().string()) +
            (bytes.empty() ? ": the file is empty" : ": too large");
    return std::nullopt;
  }
  if (file.extension() == ".svg" && width > 0 && height > 0) {
    // A picture cut into bands that cannot be drawn so is drawn whole, which names its fault.
    if (const int bands = bandsFor(width, height); bands > 1)
      if (auto img = decodeSvgInBands(bytes, width, height, bands)) return img;
  }
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  if (!rw) {
    error = shownFileName(file.filename().string()) + ": cannot be read";
    return std::nullopt;
  }
  SDL_Surface* s = nullptr;
  if (file.extension() == ".svg")
    s = rasteriseSvg(rw, width, height);
  else
    s = IMG_Load_RW(rw, 0);
  // Neither loader closes the stream (the 0 given to IMG_Load_RW says so), so this one call serves
  // both, whether or not they succeeded.
  SDL_RWclose(rw);
  if (!s) {
    error = shownFileName(file.filename().string()) + ": " + IMG_GetError();
    return std::nullopt;
  }
  auto img = fromSurface(s);
  SDL_FreeSurface(s);
  if (!img) error = shownFileName(file.filename().string()) + ": unsupported pixel format";
  return img;
}

void SdlImageDecoder::threadEnds() const {
  // Frees the data of the calling thread only, so a call made from another thread would not help
  // the one that ends.
  SDL_TLSCleanup();
}

std::string SdlImageDecoder::version() const {
  // Asks the libraries loaded at run time, which may differ from the headers compiled against.
  const SDL_version* image = IMG_Linked_Version();
  SDL_version sdl;
  SDL_GetVersion(&sdl);
  auto text = [](const SDL_version& v) {
    return std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  };
  return "SDL_image " + text(*image) + ", SDL " + text(sdl) +
         (maxBands_ > 1 ? ", SVG in bands" : "");
}

std::unique_ptr<SdlWindow> SdlWindow::create(const std::string& title, std::string& error,
                                             bool phone) {
  // The constructor is private, so make_unique cannot reach it. Should a later step fail, the
  // unique_ptr runs the destructor, which copes with a missing window or renderer.
  std::unique_ptr<SdlWindow> w(new SdlWindow());
  w->phone_ = phone;
  w->window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280,
                                720, SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    error = SDL_GetError();
    return nullptr;
  }
  w->renderer_ =
      SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  if (!w->renderer_) {
    error = SDL_GetError();
    return nullptr;
  }
  // SDL reads this hint when a texture is created, so it has to be set before the first one. "1"
  // asks for linear filtering.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
  SDL_SetRenderDrawBlendMode(w->renderer_, SDL_BLENDMODE_BLEND);
  w->setSurfaceSize(1280, 720);
  return w;
}

// The renderer belongs to the window, so it goes first.
SdlWindow::~SdlWindow() {
  for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

int SdlWindow::displayWidth() const {
  SDL_DisplayMode m;
  // The index is negative when SDL cannot tell which display the window is on; the first display
  // then stands in.
  const int idx = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  return SDL_GetDesktopDisplayMode(idx < 0 ? 0 : idx, &m) == 0 ? m.w : 1280;
}

int SdlWindow::displayHeight() const {
  SDL_DisplayMode m;
  const int idx = window_ ? SDL_GetWindowDisplayIndex(window_) : 0;
  return SDL_GetDesktopDisplayMode(idx < 0 ? 0 : idx, &m) == 0 ? m.h : 720;
}

int SdlWindow::width() const {
  // These are window units, which on a high-density display can be fewer than the pixels drawn.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int SdlWindow::height() const {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_, &w, &h);
  return h;
}

void SdlWindow::setSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  SDL_SetWindowSize(window_, width, height);
  SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
}

void SdlWindow::setFullscreen(bool on) {
  fullscreen_ = on;
  SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

// SDL scales drawing from this logical size to the window and converts mouse events the other way,
// so the positions pumpEvents passes on are in surface units.
void SdlWindow::setSurfaceSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  surfaceW_ = width;
  surfaceH_ = height;
  SDL_RenderSetLogicalSize(renderer_, width, height);
}

bool SdlWindow::knowsKeyName(std::string_view name) const {
  // A string_view need not end in a zero byte as SDL expects, hence the copy.
  return SDL_GetKeyFromName(std::string(name).c_str()) != SDLK_UNKNOWN;
}

void SdlWindow::setIcon(const Image& icon) {
  if (icon.empty()) return;
  // The surface only borrows the icon's pixels, and SDL does not write to them here, so the cast
  // drops const without a change to the image.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(icon.rgba.data()), icon.width,
                                         icon.height, 32, icon.width * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(window_, s);
  SDL_FreeSurface(s);
}

void SdlWindow::show() {
  if (shown_) return;
  shown_ = true;
  SDL_ShowWindow(window_);
}

// Empties SDL's queue and then moves the pad's pointer once. A quit event does not cut the loop
// short, so the events behind it are still delivered.
bool SdlWindow::pumpEvents(Input& input, bool& targetsReset) {
  bool open = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        open = false;
        break;
      case SDL_KEYDOWN:
        // A held key makes repeated key-down events; only the first counts as a press.
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F11 ||
            (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
          fullscreenRequested_ = true;
          break;
        }
        input.keyboardDown(SDL_GetKeyName(e.key.keysym.sym));
        break;
      case SDL_KEYUP:
        input.keyboardUp(SDL_GetKeyName(e.key.keysym.sym));
        break;
      case SDL_MOUSEMOTION:
        // Touch also arrives as the mouse; only a real mouse brings the system's cursor back.
        if (e.motion.which != SDL_TOUCH_MOUSEID) SDL_ShowCursor(SDL_ENABLE);
        input.pointerMove(e.motion.x, e.motion.y);
        break;
      case SDL_CONTROLLERDEVICEADDED:
      case SDL_CONTROLLERDEVICEREMOVED:
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
      case SDL_CONTROLLERAXISMOTION:
        padEvent(e, input);
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // The pointer is moved first so that the press lands where it happened, even when no
        // motion event came before it, as with a tap.
        input.pointerMove(e.button.x, e.button.y);
        MouseButton b = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::Right
                        : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                               : MouseButton::Left;
        if (e.type == SDL_MOUSEBUTTONDOWN)
          input.buttonDown(b);
        else
          input.buttonUp(b);
        break;
      }
      case SDL_MOUSEWHEEL: {
        // A flipped wheel reports its sign reversed, so it is turned back: -3 flipped becomes 3
        // and counts as one step of 1. A purely sideways scroll gives 0 and no step.
        const int dy = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        if (dy) input.wheel(dy > 0 ? 1 : -1);
        break;
      }
      case SDL_WINDOWEVENT:
        // Keys let go while another window has the focus send no key-up here, so without this they
        // would stay held.
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) input.releaseAll();
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // Only ever set to true here; the caller has to clear it before the next pump.
        targetsReset = true;
        break;
      default:
        break;
    }
  }
  // Comes after the queue so that the newest stick positions count, and runs even without events,
  // because a stick held still sends none while its pointer must keep moving.
  tickPad(input);
  return open;
}

void SdlWindow::padEvent(const SDL_Event& e, Input& input) {
  switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED:
      // On arrival `which` is a device index, on removal an instance id. The two are different
      // numbers, which is why openPad looks up the id that closePad later searches for.
      openPad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      closePad(e.cdevice.which, input);
      break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      bool known = false;
      const PadButton b = padButton(e.cbutton.button, known);
      if (known) pad_.button(b, e.type == SDL_CONTROLLERBUTTONDOWN, input);
      break;
    }
    case SDL_CONTROLLERAXISMOTION:
      // SDL's first four axes are the sticks, in PadAxis's order; the triggers are unused.
      if (e.caxis.axis < static_cast<Uint8>(PadAxis::Count))
        pad_.axis(static_cast<PadAxis>(e.caxis.axis), e.caxis.value / 32767.0);
      break;
    default:
      break;
  }
}

void SdlWindow::tickPad(Input& input) {
  const Uint64 now = SDL_GetTicks64();
  // The first pump has no earlier time to measure from and counts as 0 ms.
  const double ms = padTicks_ ? static_cast<double>(now - padTicks_) : 0;
  padTicks_ = now;
  // Taken before the tick, so the system's cursor is hidden only at the moment the pad takes over
  // the pointer.
  const bool wasPad = input.pointerFromPad();
  // A pause is capped: after a stall of 2000 ms the pointer moves as if 100 ms had passed and does
  // not leap across the surface.
  pad_.tick(std::min(ms, 100.0), input, surfaceW_, surfaceH_);
  if (input.pointerFromPad() && !wasPad) SDL_ShowCursor(SDL_DISABLE);
}

void SdlWindow::openPad(int deviceIndex) {
  if (!SDL_IsGameController(deviceIndex)) return;
  SDL_GameController* pad = SDL_GameControllerOpen(deviceIndex);
  if (!pad) return;
  const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
  // SDL hands back the same controller for a second open and raises its use count, so closing here
  // undoes just that count and the pad in the map stays open.
  if (pads_.count(id)) {
    SDL_GameControllerClose(pad);  // opened twice (added at start and reported again)
    return;
  }
  pads_[id] = pad;
}

void SdlWindow::closePad(int instanceId, Input& input) {
  auto it = pads_.find(instanceId);
  // A device openPad did not take, such as a joystick that is no game controller, has no entry and
  // is ignored.
  if (it == pads_.end()) return;
  SDL_GameControllerClose(it->second);
  pads_.erase(it);
  // All pads share the one `pad_`, so what it holds is released only when the last of them is
  // gone.
  if (pads_.empty()) pad_.release(input);
}

}  // namespace engine
