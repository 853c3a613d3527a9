// BackgroundBattle: parallax layers and their darkening.
#include "presentation/background_battle.hpp"

#include <algorithm>
#include <cmath>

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

void BackgroundBattle::onDraw(engine::Renderer& r) const {
  const engine::Scene& s = scene();
  const engine::View& v = s.view;
  const double r01 = scroll_ratio(s);
  const double groundY = ground_line_y(s.height);
  const BattleParts* parts = battle_parts(*this);
  const PresentationFlags* look = parts ? parts->presentation : nullptr;
  const bool night = look && look->night;
  const bool dark = night || (look && look->isRaining);

  if (sky) {
    // The sky reaches at least down to the ground line, and slides with the view only as far
    // as it can without showing its edge: a view wider than 1500 px would otherwise open a gap.
    engine::SpriteDraw how;
    how.yscale = std::max(1.0, (groundY + kBlockPx) / sky->height);
    how.xscale = std::max(1.0, v.width / sky->width);
    const double skyW = sky->width * how.xscale;
    const double skyX = std::clamp((s.width - 1500) * r01, v.x + v.width - skyW, v.x);
    r.drawSprite(*sky, skyX, 0, how);
  }
  if (mountains) r.drawSprite(*mountains, (s.width - 2000) * r01, groundY, {});
  const engine::Rect viewRect = v.rect();
  if (night) r.drawRect(viewRect, engine::colors::kBlack, 0.33, false);
  if (hills1) {
    const double hx = (s.width - 2300) * r01;
    r.drawSprite(*hills1, hx, groundY + kBlockPx, {});
    if (hills2) r.drawSprite(*hills2, hx + hills1->width, groundY + kBlockPx, {});
  }
  if (night) r.drawRect(viewRect, engine::colors::kBlack, 0.25, false);
  if (dark) r.drawRect(viewRect, engine::colors::kBlack, 0.66, false);
}

}  // namespace ironmire
