// SpriteBank: manifest reading, rasterising, shelf packing into atlas pages, masks.
#include "engine/gfx/sprite_bank.hpp"

#include <algorithm>
#include <cstring>

#include "engine/gfx/image_decoder.hpp"
#include "engine/io/json.hpp"

namespace engine {
namespace {

constexpr int kPageSize = 2048;
constexpr int kLargeSide = 1024;  // a frame this big in either side gets a page of its own
constexpr int kPadPx = 2;

std::string fault(const std::filesystem::path& manifest, std::string_view sprite,
                  std::string_view what) {
  std::string s = manifest.filename().string();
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

}  // namespace

SpriteBank SpriteBank::load(const std::filesystem::path& manifest, ImageDecoder& decoder,
                            std::vector<std::string>& errors) {
  SpriteBank bank;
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
    if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() ||
        !size[1].is_number_integer() || size[0].get<int>() <= 0 || size[1].get<int>() <= 0) {
      bad("\"size\" must be [width, height] in whole pixels");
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
    bool okMask = true;
    const MaskKind kind = maskKindFrom(rec.value("mask", std::string("box")), okMask);
    if (!okMask) {
      bad("\"mask\" must be \"box\", \"alpha\" or \"none\"");
      continue;
    }
    const double speed = rec.value("speed", 1.0);

    std::vector<Image> frames;
    bool failed = false;
    std::string error;
    if (rec.contains("files") && rec["files"].is_array() && !rec["files"].empty()) {
      for (const auto& f : rec["files"]) {
        if (!f.is_string()) {
          bad("\"files\" must list file names");
          failed = true;
          break;
        }
        auto img = decoder.load(dir / f.get<std::string>(), w, h, error);
        if (!img) {
          bad(error);
          failed = true;
          break;
        }
        frames.push_back(std::move(*img));
      }
    } else if (rec.contains("strip") && rec["strip"].is_string()) {
      const int n = rec.value("frames", 1);
      if (n < 1) {
        bad("\"frames\" must be at least 1");
        continue;
      }
      auto img = decoder.load(dir / rec["strip"].get<std::string>(), w * n, h, error);
      if (!img) {
        bad(error);
        continue;
      }
      for (int i = 0; i < n; ++i) frames.push_back(cropFrame(*img, i, w, h));
    } else {
      bad("needs \"files\" or \"strip\"");
      continue;
    }
    if (failed) continue;
    bank.add(name, frames, ox, oy, kind, speed);
  }
  return bank;
}

void SpriteBank::place(int w, int h, int& page, int& px, int& py) {
  if (w > kLargeSide || h > kLargeSide) {
    Image p;
    p.width = w;
    p.height = h;
    p.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    pages_.push_back(std::move(p));
    space_.push_back({{}, -1});  // full
    page = static_cast<int>(pages_.size()) - 1;
    px = py = 0;
    return;
  }
  const int pw = w + kPadPx, ph = h + kPadPx;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    PageSpace& sp = space_[i];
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
    if (sp.nextY + ph <= kPageSize) {
      sp.shelves.push_back({sp.nextY, ph, pw});
      page = static_cast<int>(i);
      px = 0;
      py = sp.nextY;
      sp.nextY += ph;
      return;
    }
  }
  Image p;
  p.width = kPageSize;
  p.height = kPageSize;
  p.rgba.assign(static_cast<std::size_t>(kPageSize) * kPageSize * 4, 0);
  pages_.push_back(std::move(p));
  space_.push_back({{{0, ph, pw}}, ph});
  page = static_cast<int>(pages_.size()) - 1;
  px = py = 0;
}

void SpriteBank::blit(const Image& src, int page, int px, int py) {
  Image& dst = pages_[static_cast<std::size_t>(page)];
  for (int y = 0; y < src.height; ++y)
    std::memcpy(&dst.rgba[(static_cast<std::size_t>(py + y) * dst.width + px) * 4],
                &src.rgba[static_cast<std::size_t>(y) * src.width * 4],
                static_cast<std::size_t>(src.width) * 4);
}

const Sprite& SpriteBank::add(std::string name, const std::vector<Image>& frames, double originX,
                              double originY, MaskKind mask, double speed) {
  auto sprite = std::make_unique<Sprite>();
  sprite->name = name;
  sprite->originX = originX;
  sprite->originY = originY;
  sprite->maskKind = mask;
  sprite->speed = speed;
  if (!frames.empty()) {
    sprite->width = frames.front().width;
    sprite->height = frames.front().height;
  }
  std::shared_ptr<Mask> boxMask;
  if (mask == MaskKind::Box)
    boxMask = std::make_shared<Mask>(Mask::box(sprite->width, sprite->height));
  for (const Image& f : frames) {
    SpriteFrame frame;
    place(f.width, f.height, frame.page, frame.x, frame.y);
    blit(f, frame.page, frame.x, frame.y);
    if (mask == MaskKind::Alpha)
      frame.mask = std::make_shared<Mask>(Mask::fromAlpha(f.width, f.height, f.rgba.data()));
    else
      frame.mask = boxMask;
    sprite->frames.push_back(std::move(frame));
  }
  ++revision_;
  auto& slot = sprites_[name];
  slot = std::move(sprite);
  return *slot;
}

const Sprite* SpriteBank::find(std::string_view name) const {
  auto it = sprites_.find(name);
  return it == sprites_.end() ? nullptr : it->second.get();
}

}  // namespace engine
