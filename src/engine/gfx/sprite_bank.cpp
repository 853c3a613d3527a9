// SpriteBank: manifest reading, shelf packing into atlas pages, making pixels on demand (from
// the raster cache or the art, several sprites at once on worker threads), alpha masks.
//
// Threads: only `prepare` runs work off the calling thread, and it waits for all of it. A
// worker reads the sprite's art, the decoder and the cache, which nothing changes while
// it runs, and returns its frames; the calling thread alone writes the bank. So the game's
// single thread sees no locks, and parallel results equal serial ones by construction.
#include "engine/gfx/sprite_bank.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "engine/gfx/image_decoder.hpp"
#include "engine/gfx/raster_cache.hpp"
#include "engine/io/json.hpp"

namespace engine {
namespace {

// A page's texture is made whole when the first of its frames is drawn, so a scene holds every
// page it draws from: pages of 1024 (4 MB) let a scene hold about what it draws, where pages
// of 2048 held 16 MB for a single frame. A frame above kLargeSide gets a page of its own size.
constexpr int kPageSize = 1024;
constexpr int kLargeSide = 512;
constexpr int kPadPx = 2;
constexpr long long kMaxSidePx = 8192;    // a frame's side; keeps every picture's bytes in range
constexpr long long kMaxStripPx = 65536;  // the width of a strip of frames
// Rises whenever what this file does to the decoder's output changes (cropping a strip,
// fitting a frame), so cached pixels from before are made again.
constexpr std::string_view kPipelineVersion = "sprite frames 1";

std::string fault(const std::filesystem::path& manifest, std::string_view sprite,
                  std::string_view what) {
  std::string s = shownFileName(manifest.filename().string());
  if (!sprite.empty()) s += ": sprite '" + std::string(sprite) + "'";
  s += ": ";
  s += what;
  return s;
}

MaskKind maskKindFrom(std::string_view s, bool& ok) {
  ok = true;
  if (s == "box") return MaskKind::Box;
  if (s == "alpha") return MaskKind::Alpha;
  if (s == "none") return MaskKind::None;
  ok = false;
  return MaskKind::Box;
}

// The w x h block at column `index * w` of `strip`; what lies outside the strip is clear.
Image cropFrame(const Image& strip, int index, int w, int h) {
  Image out;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
  for (int y = 0; y < h && y < strip.height; ++y) {
    const int sx = index * w;
    const int cw = std::min(w, strip.width - sx);
    if (cw <= 0) break;
    std::memcpy(&out.rgba[static_cast<std::size_t>(y) * w * 4],
                &strip.rgba[(static_cast<std::size_t>(y) * strip.width + sx) * 4],
                static_cast<std::size_t>(cw) * 4);
  }
  return out;
}

Image clearImage(int w, int h) {
  Image out;
  out.width = w;
  out.height = h;
  out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
  return out;
}

std::uint64_t hashText(std::string_view text, std::uint64_t seed) {
  return hashBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, seed);
}

std::uint64_t hashNumber(std::uint64_t v, std::uint64_t seed) {
  std::uint8_t b[8];
  std::memcpy(b, &v, sizeof b);
  return hashBytes(b, seed);
}

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

namespace detail {

class SpriteStore {
 public:
  struct Entry {
    std::unique_ptr<Sprite> sprite;
    // The art the pixels are made from: one file per frame, or one strip of every frame.
    // Empty for a sprite added from pixels, whose pixels are never let go.
    std::vector<std::filesystem::path> files;
    bool strip = false;
    std::optional<std::vector<Image>> pixels;
    bool failed = false;    // its art did not rasterise: clear frames, kept
    bool reported = false;  // its fault was told once; making it again tells no more
    // A zoomed bank's frames have no place on a page until first made (see zoomed()).
    bool placed = true;
    // A zoomed bank draws it: pixels made here for its alpha masks go once the masks are made.
    bool drawnElsewhere = false;
  };
  // A worker's result: frames, with a fault when the art misfits or fails (then clear frames).
  struct Made {
    std::vector<Image> frames;
    std::string fault;
    bool clear = false;
  };
  struct Shelf {
    int y, height, x;
  };
  struct PageSpace {
    int width = 0, height = 0;
    std::vector<Shelf> shelves;
    int nextY = 0;  // -1: a page of one large frame, full
  };

  std::filesystem::path manifest;
  std::shared_ptr<const ImageDecoder> decoder;
  RasterCache cache;
  std::function<void(const std::string&)> onFault;
  int threads = 1;
  std::uint64_t keySeed = 0;  // the decoder's version and this file's
  // A zoomed bank's: how many of its pixels a pixel of the bank it zooms makes, and that bank
  // (which outlives it); 1 and null for a bank of its own.
  double scale = 1;
  const SpriteStore* parent = nullptr;

  // Stable addresses: sprites point back at their entries by index, and `pixels()` hands out
  // references that outlive later additions.
  std::vector<std::unique_ptr<Entry>> entries;
  std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> byName;
  // Mutable through const: a zoomed bank places a sprite's frames when it first makes them.
  mutable std::vector<PageSpace> pages;
  // Mutable through const: making pixels and masks on demand changes no sprite's meaning.
  mutable std::vector<std::string> lateFaults;
  // Makes sprites into the cache alone (makeAhead); joined before the store goes.
  mutable std::thread ahead;

  SpriteStore() = default;
  SpriteStore(const SpriteStore&) = delete;
  SpriteStore& operator=(const SpriteStore&) = delete;
  ~SpriteStore() {
    if (ahead.joinable()) ahead.join();
  }

  Entry& entry(std::size_t index) const { return *entries[index]; }

  // Places a w x h block; returns page index and position.
  void place(int w, int h, int& page, int& px, int& py) const {
    if (w > kLargeSide || h > kLargeSide) {
      pages.push_back({w, h, {}, -1});
      page = static_cast<int>(pages.size()) - 1;
      px = py = 0;
      return;
    }
    const int pw = w + kPadPx, ph = h + kPadPx;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      PageSpace& sp = pages[i];
      if (sp.nextY < 0) continue;
      for (Shelf& shelf : sp.shelves) {
        if (ph <= shelf.height && shelf.x + pw <= kPageSize) {
          page = static_cast<int>(i);
          px = shelf.x;
          py = shelf.y;
          shelf.x += pw;
          return;
        }
      }
      if (sp.nextY + ph <= sp.height) {
        sp.shelves.push_back({sp.nextY, ph, pw});
        page = static_cast<int>(i);
        px = 0;
        py = sp.nextY;
        sp.nextY += ph;
        return;
      }
    }
    pages.push_back({kPageSize, kPageSize, {{0, ph, pw}}, ph});
    page = static_cast<int>(pages.size()) - 1;
    px = py = 0;
  }

  // Cuts every shelf page down to the shelves it holds: a page's texture is as large as the page,
  // and the last page of a manifest is seldom full. A trimmed page takes no new shelf (its
  // texture may already exist at that size); later sprites fill its shelves' ends or a new page.
  void trimPages() {
    for (PageSpace& sp : pages)
      if (sp.nextY > 0) sp.height = sp.nextY;
  }

  // A new sprite with its frames placed (unless `placed` is false: then placeFrames places
  // them); `frames` frames of w x h.
  Entry& create(std::string name, int w, int h, int frames, double originX, double originY,
                MaskKind mask, double speed, bool placed = true) {
    auto e = std::make_unique<Entry>();
    e->sprite = std::make_unique<Sprite>();
    Sprite& s = *e->sprite;
    s.name = name;
    s.width = w;
    s.height = h;
    s.originX = originX;
    s.originY = originY;
    s.maskKind = mask;
    s.speed = speed;
    s.store_ = this;
    s.index_ = entries.size();
    std::shared_ptr<Mask> boxMask;
    if (mask == MaskKind::Box) boxMask = std::make_shared<Mask>(Mask::box(w, h));
    for (int i = 0; i < frames; ++i) {
      SpriteFrame frame;
      if (placed) place(w, h, frame.page, frame.x, frame.y);
      frame.mask = boxMask;
      s.frames.push_back(std::move(frame));
    }
    byName[std::move(name)] = entries.size();
    entries.push_back(std::move(e));
    return *entries.back();
  }

  // Cuts every shelf page to its shelves and takes no more frames on it.
  void closePages() {
    trimPages();
    for (PageSpace& sp : pages) sp.nextY = -1;
  }

  // (`place` changes the pages: the calling thread only, as install does.)
  void placeFrames(Entry& e) const {
    for (SpriteFrame& frame : e.sprite->frames)
      place(e.sprite->width, e.sprite->height, frame.page, frame.x, frame.y);
  }

  // Places every frame of the manifest's sprites. Each folder of the art fills pages of its
  // own, by name: what one scene draws (the menu's, the battle's units, its interface) mostly
  // comes from the same folders, so a scene holds few pages it barely draws from (the menu held
  // seven pages, 25 MB, when they were filled by name alone). A folder's last page is cut to
  // its shelves, as every page is.
  void placeByFolder() {
    std::vector<Entry*> order;
    for (auto& e : entries)
      if (!e->files.empty()) order.push_back(e.get());
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
      return a->files.front().parent_path() < b->files.front().parent_path();
    });
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (i > 0 &&
          order[i]->files.front().parent_path() != order[i - 1]->files.front().parent_path())
        closePages();
      placeFrames(*order[i]);
    }
    trimPages();
  }

  // Makes a sprite's frames from the cache or its art. Runs on worker threads: reads only
  // what no one changes meanwhile.
  Made make(const Entry& e) const {
    const Sprite& s = *e.sprite;
    const int n = s.frameCount(), w = s.width, h = s.height;
    Made out;
    auto failed = [&](const std::string& what) {
      out.fault = fault(manifest, s.name, what);
      out.frames.assign(static_cast<std::size_t>(n), clearImage(w, h));
      out.clear = true;
      return std::move(out);
    };
    // The key: everything the pixels are made from.
    std::uint64_t key =
        hashNumber(static_cast<std::uint64_t>(w) << 32 | static_cast<std::uint32_t>(h), keySeed);
    key = hashNumber(static_cast<std::uint64_t>(n) << 1 | (e.strip ? 1 : 0), key);
    if (scale != 1) key = hashNumber(std::bit_cast<std::uint64_t>(scale), key);
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const auto& file : e.files) {
      auto b = readFileBytes(file);
      if (!b) return failed(shownFileName(file.filename().string()) + ": cannot be read");
      key = hashText(file.filename().string(), hashBytes(*b, key));
      bytes.push_back(std::move(*b));
    }
    const std::string cacheName = cacheNameOf(s.name);
    if (auto hit = cache.read(cacheName, key, w, h, n)) {
      out.frames = std::move(*hit);
      return out;
    }
    std::string error;
    if (e.strip) {
      auto img = decoder->decode(bytes.front(), e.files.front(), w * n, h, error);
      if (!img) return failed(error);
      if (img->width != w * n || img->height != h) {
        out.fault = fault(manifest, s.name,
                          shownFileName(e.files.front().filename().string()) + " is " +
                              std::to_string(img->width) + " x " + std::to_string(img->height) +
                              ", not the " + std::to_string(w * n) + " x " + std::to_string(h) +
                              " of its frames");
      }
      for (int i = 0; i < n; ++i) out.frames.push_back(cropFrame(*img, i, w, h));
    } else {
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto img = decoder->decode(bytes[i], e.files[i], w, h, error);
        if (!img) return failed(error);
        if (img->width != w || img->height != h) {
          if (out.fault.empty())
            out.fault = fault(manifest, s.name,
                              shownFileName(e.files[i].filename().string()) + " is " +
                                  std::to_string(img->width) + " x " + std::to_string(img->height) +
                                  ", not " + std::to_string(w) + " x " + std::to_string(h));
          out.frames.push_back(cropFrame(*img, 0, w, h));
        } else {
          out.frames.push_back(std::move(*img));
        }
      }
    }
    // Only art that fitted is kept, so a misfit is named again on every start until mended.
    if (out.fault.empty()) cache.write(cacheName, key, out.frames);
    return out;
  }

  // The raster cache's name for a sprite's frames: a zoomed bank's carry the scale, which no
  // plain file name does ('@'), so no scale reads or replaces another's.
  std::string cacheNameOf(const std::string& name) const {
    if (scale == 1) return name;
    char at[32];
    std::snprintf(at, sizeof at, "@%gx", scale);
    return name + at;
  }

  // Takes a worker's frames into the bank (the calling thread only).
  void install(Entry& e, Made made) const {
    Entry* base = parent ? &parent->entry(e.sprite->index_) : nullptr;
    if (!made.fault.empty() && !e.reported && !(base && base->reported)) {
      e.reported = true;
      if (base) base->reported = true;
      lateFaults.push_back(made.fault);
      if (onFault) onFault(made.fault);
    }
    // Art that failed keeps its clear frames: made again it would only fail again.
    e.failed = made.clear;
    e.pixels = std::move(made.frames);
    buildMasks(e);
    measureFrames(e);
    if (!e.placed) {
      placeFrames(e);
      e.placed = true;
    }
    if (base) handDown(e, *base);
  }

  // A zoomed bank's entry to the one it zooms: the measures that one lacks, rounded so they
  // claim no more than its own pixels would show (the opaque rows start no higher, the inked
  // box is no smaller); and its pixels, when it holds some it can make again (made ahead, say,
  // before the window's zoom was known): drawn from here, they are not needed there.
  void handDown(const Entry& e, Entry& base) const {
    const Sprite& z = *e.sprite;
    Sprite& s = *base.sprite;
    const double ry = static_cast<double>(z.height) / s.height;
    const double rx = static_cast<double>(z.width) / s.width;
    for (std::size_t i = 0; i < s.frames.size() && i < z.frames.size(); ++i) {
      const SpriteFrame& from = z.frames[i];
      SpriteFrame& to = s.frames[i];
      if (to.opaqueTop < 0 && from.opaqueTop >= 0)
        to.opaqueTop = std::min(s.height, static_cast<int>(std::ceil(from.opaqueTop / ry - 1e-9)));
      if (to.inkRight < 0 && from.inkRight >= 0) {
        if (from.inkRight <= from.inkLeft) {
          to.inkLeft = to.inkTop = to.inkRight = to.inkBottom = 0;
        } else {
          to.inkLeft = std::max(0, static_cast<int>(std::floor(from.inkLeft / rx)));
          to.inkTop = std::max(0, static_cast<int>(std::floor(from.inkTop / ry)));
          to.inkRight = std::min(s.width, static_cast<int>(std::ceil(from.inkRight / rx)));
          to.inkBottom = std::min(s.height, static_cast<int>(std::ceil(from.inkBottom / ry)));
        }
      }
    }
    base.drawnElsewhere = true;
    if (base.pixels && !base.files.empty() && !base.failed) {
      buildMasks(base);  // the masks come from those pixels: kept
      base.pixels.reset();
    }
  }

  // Each frame's opaque rows and the box of its inked pixels.
  static void measureFrames(Entry& e) {
    Sprite& s = *e.sprite;
    if (!e.pixels) return;
    for (std::size_t i = 0; i < s.frames.size() && i < e.pixels->size(); ++i) {
      SpriteFrame& frame = s.frames[i];
      if (frame.opaqueTop >= 0) continue;
      const Image& f = (*e.pixels)[i];
      int top = f.height;
      for (; top > 0; --top) {
        const std::uint8_t* row = &f.rgba[static_cast<std::size_t>(top - 1) * f.width * 4];
        bool solid = true;
        for (int x = 0; x < f.width && solid; ++x) solid = row[x * 4 + 3] == 255;
        if (!solid) break;
      }
      frame.opaqueTop = top;
      int left = f.width, right = 0, first = f.height, last = 0;
      for (int y = 0; y < f.height; ++y) {
        const std::uint8_t* row = &f.rgba[static_cast<std::size_t>(y) * f.width * 4];
        int x0 = 0;
        while (x0 < f.width && row[x0 * 4 + 3] == 0) ++x0;
        if (x0 == f.width) continue;
        int x1 = f.width;
        while (row[(x1 - 1) * 4 + 3] == 0) --x1;
        left = std::min(left, x0);
        right = std::max(right, x1);
        first = std::min(first, y);
        last = y + 1;
      }
      if (right <= left) left = right = first = last = 0;
      frame.inkLeft = left;
      frame.inkRight = right;
      frame.inkTop = first;
      frame.inkBottom = last;
    }
  }

  void buildMasks(Entry& e) const {
    Sprite& s = *e.sprite;
    if (s.maskKind != MaskKind::Alpha || !e.pixels) return;
    for (std::size_t i = 0; i < s.frames.size(); ++i) {
      if (s.frames[i].mask) continue;
      const Image& f = (*e.pixels)[i];
      s.frames[i].mask = std::make_shared<Mask>(Mask::fromAlpha(f.width, f.height, f.rgba.data()));
    }
  }

  void ensure(Entry& e) const {
    if (!e.pixels) install(e, make(e));
  }

  void prepare(std::span<const Sprite* const> list) const {
    std::vector<Entry*> todo;
    for (const Sprite* s : list) {
      if (!s || s->store_ != this) continue;
      Entry& e = entry(s->index_);
      if (!e.pixels && std::find(todo.begin(), todo.end(), &e) == todo.end()) todo.push_back(&e);
    }
    const int workers = std::min<int>(threads, static_cast<int>(todo.size()));
    if (workers <= 1) {
      for (Entry* e : todo) ensure(*e);
      return;
    }
    std::vector<Made> made(todo.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(1)) < todo.size();) made[i] = make(*todo[i]);
    };
    std::vector<std::thread> pool;
    try {
      for (int i = 1; i < workers; ++i)
        pool.emplace_back([&] {
          work();
          if (decoder) decoder->threadEnds();
        });
    } catch (const std::system_error&) {
      // No more threads to be had: those started and this one share the work.
    }
    work();
    for (auto& t : pool) t.join();
    for (std::size_t i = 0; i < todo.size(); ++i) install(*todo[i], std::move(made[i]));
  }
  void makeAhead(std::span<const Sprite* const> list) const {
    if (!cache.enabled()) return;
    if (ahead.joinable()) ahead.join();
    // Chosen here, on the bank's own thread: the worker reads only what no one changes.
    std::vector<const Entry*> todo;
    for (const Sprite* s : list) {
      if (!s || s->store_ != this) continue;
      const Entry& e = entry(s->index_);
      if (!e.pixels && !e.files.empty() && std::find(todo.begin(), todo.end(), &e) == todo.end())
        todo.push_back(&e);
    }
    if (todo.empty()) return;
    try {
      ahead = std::thread([this, todo = std::move(todo)] {
        for (const Entry* e : todo) make(*e);  // a fault is found and told when it is drawn
        if (decoder) decoder->threadEnds();
      });
    } catch (const std::system_error&) {
      // No thread to be had: they are made when first drawn, as any sprite is.
    }
  }
};

void fillAlphaMasks(const SpriteStore& store, std::size_t index) {
  SpriteStore::Entry& e = store.entry(index);
  store.ensure(e);
  store.buildMasks(e);
  // Drawn from a zoomed bank, this bank's pixels served the masks alone.
  if (e.drawnElsewhere && !e.files.empty() && !e.failed) e.pixels.reset();
}

}  // namespace detail

using detail::SpriteStore;

SpriteBank::SpriteBank() : store_(std::make_unique<SpriteStore>()) {}
SpriteBank::~SpriteBank() = default;
SpriteBank::SpriteBank(SpriteBank&&) noexcept = default;
SpriteBank& SpriteBank::operator=(SpriteBank&& other) noexcept {
  std::swap(store_, other.store_);
  return *this;
}

SpriteBank SpriteBank::load(const std::filesystem::path& manifest,
                            std::shared_ptr<const ImageDecoder> decoder,
                            std::vector<std::string>& errors, SpriteBankOptions options) {
  SpriteBank bank;
  SpriteStore& st = *bank.store_;
  st.manifest = manifest;
  st.cache = RasterCache(options.cacheDir);
  // Writes killed part-way (a crash, a kill) leave their temporaries in the cache.
  st.cache.removeStaleTemporaries();
  st.onFault = std::move(options.onFault);
  int threads = options.threads;
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  st.threads = std::clamp(threads, 1, kMaxThreads);
  if (decoder) st.keySeed = hashText(decoder->version(), hashText(kPipelineVersion, 0));
  st.decoder = std::move(decoder);

  JsonLoad doc = loadJsonFile(manifest);
  if (doc.missing) {
    errors.push_back(fault(manifest, "", "file not found"));
    return bank;
  }
  if (doc.error) {
    errors.push_back(doc.error->text());
    return bank;
  }
  const auto& root = *doc.value;
  if (!root.is_object() || !root.contains("sprites") || !root["sprites"].is_object()) {
    errors.push_back(fault(manifest, "", "expected an object \"sprites\""));
    return bank;
  }
  if (!st.decoder) {
    errors.push_back(fault(manifest, "", "no rasteriser to draw the sprites with"));
    return bank;
  }
  const std::filesystem::path dir = manifest.parent_path() / "sprites";
  for (const auto& [name, rec] : root["sprites"].items()) {
    // (an init-capture: clang before 16 cannot capture a structured binding itself)
    auto bad = [&, &key = name](std::string_view what) {
      errors.push_back(fault(manifest, key, what));
    };
    if (!rec.is_object()) {
      bad("expected an object");
      continue;
    }
    const auto& size = rec.value("size", nlohmann::json());
    auto side = [](const nlohmann::json& v) {
      return v.is_number_integer() && v.get<long long>() >= 1 && v.get<long long>() <= kMaxSidePx;
    };
    if (!size.is_array() || size.size() != 2 || !side(size[0]) || !side(size[1])) {
      bad("\"size\" must be [width, height] in whole pixels, from 1 to 8192");
      continue;
    }
    const int w = size[0].get<int>(), h = size[1].get<int>();
    double ox = 0, oy = 0;
    if (rec.contains("origin")) {
      const auto& o = rec["origin"];
      if (!o.is_array() || o.size() != 2 || !o[0].is_number() || !o[1].is_number()) {
        bad("\"origin\" must be [x, y]");
        continue;
      }
      ox = o[0].get<double>();
      oy = o[1].get<double>();
    }
    // (value() with a default of another type throws, so each field is read as JSON first)
    const auto maskField = rec.value("mask", nlohmann::json("box"));
    bool okMask = maskField.is_string();
    const MaskKind kind = maskKindFrom(okMask ? maskField.get<std::string>() : "", okMask);
    if (!okMask) {
      bad("\"mask\" must be \"box\", \"alpha\" or \"none\"");
      continue;
    }
    const auto speedField = rec.value("speed", nlohmann::json(1.0));
    if (!speedField.is_number()) {
      bad("\"speed\" must be a number");
      continue;
    }
    const double speed = speedField.get<double>();

    std::vector<std::filesystem::path> files;
    bool strip = false;
    int frames = 0;
    if (rec.contains("files") && rec["files"].is_array() && !rec["files"].empty()) {
      bool named = true;
      for (const auto& f : rec["files"]) {
        if (!f.is_string()) {
          named = false;
          break;
        }
        files.push_back(dir / f.get<std::string>());
      }
      if (!named) {
        bad("\"files\" must list file names");
        continue;
      }
      frames = static_cast<int>(files.size());
    } else if (rec.contains("strip") && rec["strip"].is_string()) {
      const auto count = rec.value("frames", nlohmann::json(1));
      if (!count.is_number_integer() || count.get<long long>() < 1 ||
          count.get<long long>() > kMaxStripPx / w) {
        bad("\"frames\" must be a whole number from 1, with the strip at most 65536 pixels wide");
        continue;
      }
      frames = count.get<int>();
      files.push_back(dir / rec["strip"].get<std::string>());
      strip = true;
    } else {
      bad("needs \"files\" or \"strip\"");
      continue;
    }
    // The one fault that is cheap to find now: art that is not there at all.
    bool present = true;
    for (const auto& file : files) {
      std::error_code ec;
      if (!std::filesystem::is_regular_file(file, ec)) {
        bad(shownFileName(file.filename().string()) + ": cannot be read");
        present = false;
        break;
      }
    }
    if (!present) continue;
    SpriteStore::Entry& e = st.create(name, w, h, frames, ox, oy, kind, speed, false);
    e.files = std::move(files);
    e.strip = strip;
  }
  st.placeByFolder();
  return bank;
}

SpriteBank SpriteBank::zoomed(double scale) const {
  SpriteBank out;
  SpriteStore& z = *out.store_;
  const SpriteStore& st = *store_;
  z.manifest = st.manifest;
  z.decoder = st.decoder;
  z.cache = st.cache;
  z.onFault = st.onFault;
  z.threads = st.threads;
  z.keySeed = st.keySeed;
  z.scale = scale;
  z.parent = &st;
  for (const auto& e : st.entries) {
    const Sprite& s = *e->sprite;
    const bool art = !e->files.empty();
    const int w = static_cast<int>(std::ceil(s.width * scale - 1e-9));
    const int h = static_cast<int>(std::ceil(s.height * scale - 1e-9));
    SpriteStore::Entry& made = z.create(s.name, w, h, art ? s.frameCount() : 0, s.originX * scale,
                                        s.originY * scale, MaskKind::None, s.speed, false);
    made.files = e->files;
    made.strip = e->strip;
    // Placed when first made, so its pages hold only what the window draws, in the order it
    // draws them (the pages are made whole as their first frame is drawn).
    made.placed = false;
  }
  return out;
}

double SpriteBank::scale() const {
  return store_->scale;
}

const Sprite* SpriteBank::atIndex(std::size_t index) const {
  return index < store_->entries.size() ? store_->entries[index]->sprite.get() : nullptr;
}

const Sprite& SpriteBank::add(std::string name, const std::vector<Image>& frames, double originX,
                              double originY, MaskKind mask, double speed) {
  const int w = frames.empty() ? 0 : frames.front().width;
  const int h = frames.empty() ? 0 : frames.front().height;
  SpriteStore::Entry& e = store_->create(std::move(name), w, h, static_cast<int>(frames.size()),
                                         originX, originY, mask, speed);
  e.pixels = frames;
  store_->buildMasks(e);
  store_->measureFrames(e);
  return *e.sprite;
}

const Sprite* SpriteBank::find(std::string_view name) const {
  auto it = store_->byName.find(name);
  return it == store_->byName.end() ? nullptr : store_->entries[it->second]->sprite.get();
}

std::size_t SpriteBank::size() const {
  return store_->byName.size();
}

std::vector<const Sprite*> SpriteBank::sprites() const {
  std::vector<const Sprite*> out;
  out.reserve(store_->byName.size());
  for (std::size_t i = 0; i < store_->entries.size(); ++i) {
    const Sprite* s = store_->entries[i]->sprite.get();
    auto it = store_->byName.find(s->name);
    if (it != store_->byName.end() && it->second == i) out.push_back(s);
  }
  return out;
}

bool SpriteBank::owns(const Sprite& sprite) const {
  return store_ && sprite.store_ == store_.get();
}

std::size_t SpriteBank::indexOf(const Sprite& sprite) const {
  return sprite.index_;
}

std::size_t SpriteBank::indexCount() const {
  return store_->entries.size();
}

std::size_t SpriteBank::pixelBytes() const {
  std::size_t bytes = 0;
  for (const auto& e : store_->entries)
    if (e->pixels)
      for (const Image& img : *e->pixels) bytes += img.rgba.size();
  return bytes;
}

bool SpriteBank::hasPixels(const Sprite& sprite) const {
  return owns(sprite) && store_->entry(sprite.index_).pixels.has_value();
}

const std::vector<Image>& SpriteBank::pixels(const Sprite& sprite) const {
  SpriteStore::Entry& e = store_->entry(sprite.index_);
  store_->ensure(e);
  return *e.pixels;
}

void SpriteBank::releasePixels(const Sprite& sprite) const {
  if (!owns(sprite)) return;
  SpriteStore::Entry& e = store_->entry(sprite.index_);
  if (e.files.empty() || e.failed) return;
  // Alpha masks come from the pixels: built before the pixels go, so no query needs them back.
  store_->buildMasks(e);
  e.pixels.reset();
}

void SpriteBank::prepare(std::span<const Sprite* const> sprites) const {
  store_->prepare(sprites);
}

void SpriteBank::makeAhead(std::span<const Sprite* const> sprites) const {
  store_->makeAhead(sprites);
}

void SpriteBank::prepareAll() const {
  std::vector<const Sprite*> all;
  for (const auto& e : store_->entries) all.push_back(e->sprite.get());
  store_->prepare(all);
}

std::vector<const Sprite*> SpriteBank::spritesIn(std::string_view folder) const {
  const std::filesystem::path dir = store_->manifest.parent_path() / "sprites" / folder;
  std::vector<const Sprite*> out;
  for (const Sprite* s : sprites()) {
    const auto& files = store_->entry(s->index_).files;
    if (!files.empty() && files.front().parent_path() == dir) out.push_back(s);
  }
  return out;
}

const std::vector<std::string>& SpriteBank::lateFaults() const {
  return store_->lateFaults;
}

int SpriteBank::pageCount() const {
  return static_cast<int>(store_->pages.size());
}
int SpriteBank::pageWidth(int page) const {
  return store_->pages[static_cast<std::size_t>(page)].width;
}
int SpriteBank::pageHeight(int page) const {
  return store_->pages[static_cast<std::size_t>(page)].height;
}

}  // namespace engine
