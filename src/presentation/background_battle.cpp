// BackgroundBattle: parallax layers and their darkening.
#include "presentation/background_battle.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

#include "core/depths.hpp"
#include "core/presentation_flags.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "shell/ironmire.hpp"

namespace ironmire {

void BackgroundBattle::onCreate() {
  depth = depth::kBackdrop;
  sky = game().sprite("spr_sky_day");
  mountains = game().sprite("spr_mountains");
  applyBiome(false);
}

void BackgroundBattle::applyBiome(bool snow) {
  hills1 = game().sprite(snow ? "spr_hills_snow1" : "spr_hills_swamp1");
  hills2 = game().sprite(snow ? "spr_hills_snow2" : "spr_hills_swamp2");
}

double scroll_ratio(const engine::Scene& s) {
  const double span = s.width - s.view.width;
  return span > 0 ? std::clamp(s.view.x / span, 0.0, 1.0) : 0.0;
}

double layer_left(const engine::Scene& s, double spanW, double artW) {
  if (s.width < s.view.width) return std::floor(s.view.x + (s.view.width - artW) / 2);
  // A view wider than the span (a large window at 1:1) slides the layer as wide as itself, so
  // the art, if it is as wide, still covers it at the field's right end.
  return (s.width - std::max(spanW, s.view.width)) * scroll_ratio(s);
}

namespace {

// The widths the far and near layers slide over the field as (the two hills side by side).
constexpr double kMountainsSpanPx = 2000, kHillsSpanPx = 2300;

// What a black veil of `alpha` leaves of the colour under it, with the alpha in a byte as the
// renderer takes it.
double veil(double alpha) {
  return 1 - std::round(alpha * 255) / 255;
}

engine::Color shade(double keep) {
  const auto c = static_cast<std::uint8_t>(std::lround(std::clamp(keep, 0.0, 1.0) * 255));
  return {c, c, c, 255};
}

// A backdrop layer as placed in the field: frame 0 of `sprite` with its top-left at (left,
// top), `xscale` x `yscale` times its size.
struct Layer {
  const engine::Sprite* sprite = nullptr;
  double left = 0, top = 0, xscale = 1, yscale = 1;

  double right() const { return left + sprite->width * xscale; }
  double bottom() const { return top + sprite->height * yscale; }
  int opaqueTop() const { return sprite->frames.empty() ? -1 : sprite->frames[0].opaqueTop; }
  // The nearest row at or past `row` (downward when `step` is 1, upward when -1) whose place
  // in the field falls on a whole pixel: a stretched part then starts and ends where the whole
  // picture's rows would, so no renderer shifts a row of it.
  double whole_row(double row, int step) const {
    if (yscale == 1) return row;
    for (double at = row; at >= 0 && at <= sprite->height; at += step) {
      const double y = at * yscale;
      if (std::abs(y - std::round(y)) < 1e-6) return at;
    }
    return step > 0 ? sprite->height : 0;
  }
  // Frame rows [from, to) at their place, blended where they may show what lies behind and
  // copied where every pixel is opaque.
  void draw(engine::Renderer& r, double from, double to, engine::Color tint) const {
    from = whole_row(std::max(0.0, std::floor(from)), -1);
    to = whole_row(std::min<double>(sprite->height, std::ceil(to)), 1);
    if (to <= from) return;
    const int opaque = opaqueTop();
    const double split = opaque < 0 ? to : std::clamp(whole_row(opaque, 1), from, to);
    auto rows = [&](double a, double b, engine::BlendMode blend) {
      if (b <= a) return;
      r.setBlend(blend);
      r.drawSpritePart(*sprite, 0, {0, a, double(sprite->width), b}, left, top + a * yscale, xscale,
                       yscale, tint, 1);
    };
    rows(from, split, engine::BlendMode::Normal);
    rows(split, to, engine::BlendMode::Opaque);
    r.setBlend(engine::BlendMode::Normal);
  }
};

// Field rows [first, second); empty unless first < second.
using Band = std::pair<double, double>;

// The rows that `layers`, side by side from left to right, hide wholly across the view: empty
// when one of them that reaches into the view has no opaque rows known, or they leave a gap.
Band hidden_band(std::initializer_list<const Layer*> layers, const engine::Rect& seen) {
  Band band{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  double reach = seen.left;  // covered from the view's left edge to here
  for (const Layer* l : layers) {
    if (!l->sprite || l->right() <= seen.left || l->left >= seen.right) continue;
    const int opaque = l->opaqueTop();
    if (opaque < 0 || opaque >= l->sprite->height || l->left > reach) return {0, 0};
    reach = std::max(reach, l->right());
    band = {std::max(band.first, l->top + opaque * l->yscale), std::min(band.second, l->bottom())};
  }
  if (reach < seen.right || !(band.first < band.second)) return {0, 0};
  return band;
}

// The two bands as one when they meet; else the wider of them.
Band join(Band a, Band b) {
  if (!(a.first < a.second)) return b;
  if (!(b.first < b.second)) return a;
  if (a.first <= b.second && b.first <= a.second)
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
  return a.second - a.first >= b.second - b.first ? a : b;
}

}  // namespace

// Each layer is drawn only over the rows the layers in front of it leave to be seen, and the
// darkening of night and rain is the layers' tint rather than veils over the whole view: the
// same picture as laying the veils over it, at a fraction of the pixels.
void BackgroundBattle::onDraw(engine::Renderer& r) const {
  const engine::Scene& s = scene();
  const engine::View& v = s.view;
  const double r01 = scroll_ratio(s);
  const double groundY = ground_line_y(s.height);
  const BattleParts* parts = battle_parts(*this);
  const PresentationFlags* look = parts ? parts->presentation : nullptr;
  const bool night = look && look->night;
  const bool raining = parts && parts->battle->raining;
  const bool dark = night || raining;
  // Rain lays a veil of two thirds over every layer by day, of two fifths by night. By night
  // the moonlight (the light map's ambient) darkens the scene already: the hills keep nearly
  // all of theirs, the mountains lie a little deeper in the dark, and the night sky is a picture
  // of its own, left as drawn.
  const double keepSky = raining ? veil(night ? 0.4 : 0.66) : 1;
  const double keepHills = (night ? veil(0.1) : 1) * keepSky;
  const double keepFar = (night ? veil(0.2) : 1) * keepSky;
  const engine::Rect seen = v.rect();

  Layer back{sky};
  if (back.sprite) {
    // The sky reaches at least down to the ground line, and slides with the view only as far
    // as it can without showing its edge: a view wider than 1500 px would otherwise open a gap.
    back.yscale = std::max(1.0, (groundY + kBlockPx) / back.sprite->height);
    back.xscale = std::max(1.0, v.width / back.sprite->width);
    const double skyW = back.sprite->width * back.xscale;
    back.left = std::clamp((s.width - 1500) * r01, v.x + v.width - skyW, v.x) -
                back.sprite->originX * back.xscale;
    back.top = -back.sprite->originY * back.yscale;
  }
  Layer far{mountains};
  if (far.sprite) {
    far.left = layer_left(s, kMountainsSpanPx, mountains->width) - mountains->originX;
    far.top = groundY - mountains->originY;
  }
  Layer near1{hills1}, near2{hills2};
  if (near1.sprite) {
    const double hillsW = hills1->width + (hills2 ? hills2->width : 0);
    near1.left = layer_left(s, kHillsSpanPx, hillsW) - hills1->originX;
    near1.top = groundY + kBlockPx - hills1->originY;
    if (near2.sprite) {
      near2.left = layer_left(s, kHillsSpanPx, hillsW) + hills1->width - hills2->originX;
      near2.top = groundY + kBlockPx - hills2->originY;
    }
  }

  // What the sky leaves bare of the view shows the clear colour, darkened as the sky is.
  if (dark) {
    std::vector<engine::Rect> bare;
    if (back.sprite) {
      bare.push_back({seen.left, seen.top, seen.right, std::min(seen.bottom, back.top)});
      bare.push_back({seen.left, std::max(seen.top, back.bottom()), seen.right, seen.bottom});
    } else {
      bare.push_back(seen);
    }
    for (const engine::Rect& b : bare)
      if (!b.empty()) r.drawRect(b, engine::colors::kBlack, 1 - keepFar, false);
  }

  // The hills hide the mountains' lower rows; both hide a band of the back.
  const Band hillsHide = hidden_band({&near1, &near2}, seen);
  const Band hidden = join(hidden_band({&far}, seen), hillsHide);

  if (back.sprite) {
    const engine::Color tint = shade(keepSky);
    if (hidden.second > hidden.first) {
      back.draw(r, 0, (hidden.first - back.top) / back.yscale, tint);
      back.draw(r, (hidden.second - back.top) / back.yscale, back.sprite->height, tint);
    } else {
      back.draw(r, 0, back.sprite->height, tint);
    }
  }
  if (far.sprite) {
    const double to = hillsHide.second > hillsHide.first ? (hillsHide.first - far.top) / far.yscale
                                                         : double(mountains->height);
    far.draw(r, 0, std::min<double>(to, mountains->height), shade(keepFar));
  }
  for (const Layer* hills : {&near1, &near2})
    if (hills->sprite) hills->draw(r, 0, hills->sprite->height, shade(keepHills));
}

}  // namespace ironmire
