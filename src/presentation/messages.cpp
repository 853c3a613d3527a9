// The mission title, floating messages and announcements.
#include "presentation/messages.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/battle_flow.hpp"
#include "core/battle_parts.hpp"
#include "core/depths.hpp"
#include "engine/core/game.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/renderer.hpp"
#include "engine/gfx/sprite.hpp"
#include "presentation/text_draw.hpp"
#include "shell/ironmire.hpp"
#include "shell/settings.hpp"

namespace ironmire {
namespace {

constexpr double kTitleHoldSeconds = 1.5;
constexpr double kTitleFadeSeconds = 3;
constexpr double kTitleScale = 2.25;
constexpr double kTitleMarginPx = 16;  // kept clear at each side of a long title on a narrow view
constexpr double kTitleGapPx = 8;      // between a banner above and the title's line
constexpr double kMoneyIconGapPx = 3;
// A pop lying within this share of its width and height of an older one of the same words is
// not drawn: it would only blur it. Pops a line apart (two rewards) are both drawn.
constexpr double kCoverShare = 0.75;

engine::TextStyle centred(engine::FontFace face, int sizePx) {
  engine::TextStyle style;
  style.face = face;
  style.sizePx = sizePx;
  style.halign = engine::HAlign::Center;
  style.valign = engine::VAlign::Middle;
  return style;
}

// The large face of announcements and the mission title.
engine::TextStyle largeStyle() {
  return centred(engine::FontFace::Title, 34);
}
engine::TextStyle popStyle() {
  return centred(engine::FontFace::InterfaceBold, 18);
}

}  // namespace

void MissionTitleFade::onCreate() {
  const int second = scene().stepsPerSecond();
  depth = depth::kMessages;
  dAlpha = 1.0 / (kTitleFadeSeconds * second);
  delay = static_cast<int>(std::lround(kTitleHoldSeconds * second));
}

void MissionTitleFade::onStep() {
  if (delay > 0) {
    --delay;
    return;
  }
  hasStarted = true;
  alpha -= dAlpha;
  // The fade is a sum of equal steps; a rounding remainder must not keep it one step longer.
  if (alpha <= dAlpha * 1e-6) scene().destroy(*this);
}

void MissionTitleFade::onDrawOverlay(engine::Renderer& r) const {
  // The pause panel is drawn under the overlay's texts, and the title would lie across it.
  const BattleParts* parts = battle_parts(*this);
  if (parts && parts->flow->paused == 1) return;
  engine::TextStyle style = largeStyle();
  style.color = engine::colors::kWhite;  // the halo
  style.alpha = alpha;
  const engine::View& v = scene().view;
  // A long name on a narrow view is drawn smaller rather than cut off at the screen's edges.
  const double widthPx = r.measureText(text, style).x;
  double scale = kTitleScale;
  if (widthPx > 0) scale = std::min(scale, (v.width - 2 * kTitleMarginPx) / widthPx);
  // On a short view the centre lies in the tutorial banner: the title then sits just below it.
  const double halfHeightPx = r.measureText(text, style).y * scale / 2;
  const double centreY = std::max(v.height / 2, clearOfTopPx + kTitleGapPx + halfHeightPx);
  draw_text_outline_transformed(r, v.width / 2, centreY, text, scale, style);
}

void TextPop::onCreate() {
  depth = depth::kMessages;
  lifetime = scene().stepsPerSecond();
}

void TextPop::onStep() {
  x += 1;
  y -= 1;
  if (--lifetime <= 0) scene().destroy(*this);
}

bool TextPop::covered(engine::Renderer& r) const {
  const engine::Vec2 size = r.measureText(text, popStyle());
  bool before = true;  // pops of one step: the one listed first counts as the older
  for (const engine::Instance* other : scene().all(kType)) {
    const auto& pop = static_cast<const TextPop&>(*other);
    if (&pop == this) {
      before = false;
      continue;
    }
    const bool older = pop.lifetime < lifetime || (pop.lifetime == lifetime && before);
    if (older && pop.text == text && std::fabs(pop.x - x) < kCoverShare * size.x &&
        std::fabs(pop.y - y) < kCoverShare * size.y)
      return true;
  }
  return false;
}

void TextPop::onDrawOverlay(engine::Renderer& r) const {
  // Units given one order together say the same word at nearly one place: one word is drawn,
  // not a smudge of several.
  if (covered(r)) return;
  const engine::View& v = scene().view;
  const double sx = x - v.x, sy = y - v.y;
  const engine::TextStyle style = popStyle();
  draw_text_halo(r, sx, sy, text, color, style);
  if (!money) return;
  if (const engine::Sprite* icon = game().sprite("spr_money_icon")) {
    const double halfW = r.measureText(text, style).x / 2;
    r.drawSprite(*icon, sx + halfW + kMoneyIconGapPx, sy, {});
  }
}

void TextGrow::onCreate() {
  depth = depth::kMessages;
  lifeSteps_ = lifetime = scene().stepsPerSecond();
  growth = 2.0 / lifeSteps_;
  size = growth;
}

void TextGrow::onStep() {
  if (--lifetime <= 0) {
    scene().destroy(*this);
    return;
  }
  size = std::min(1.0, size + growth);
}

void TextGrow::onDrawOverlay(engine::Renderer& r) const {
  const engine::View& v = scene().view;
  draw_text_halo_transformed(r, v.width / 2, v.height / 2, text, color, size, largeStyle());
}

void pop_money(engine::Scene& scene, double x, double y, double amount, engine::Color colour) {
  const double whole = std::round(amount);
  char figure[48];
  if (std::abs(amount - whole) < 1e-9)
    std::snprintf(figure, sizeof figure, "%lld", static_cast<long long>(whole));
  else
    std::snprintf(figure, sizeof figure, "%.2f", amount);
  scene.create<TextPop>(x, y, std::string("+$") + figure, colour, true);
}

void step_save_notice(Ironmire& game, int stepsPerSecond) {
  SaveNotice& notice = game.saveNotice();
  if (notice.text.empty()) {
    const std::string fault = save_fault(game.folders().save);
    if (fault.empty()) return;
    notice.text = "Progress cannot be saved: " + fault;
    notice.secondsLeft = kSaveNoticeSeconds;
    return;
  }
  if (notice.secondsLeft > 0) notice.secondsLeft -= 1.0 / std::max(1, stepsPerSecond);
}

void draw_save_notice(engine::Renderer& r, const Ironmire& game, double viewWidth, double topPx) {
  const SaveNotice& notice = game.saveNotice();
  // (a step's share of a second, added up, may leave a trace of time)
  if (notice.text.empty() || notice.secondsLeft <= 1e-9) return;
  constexpr double kMarginPx = 8, kPadPx = 6;
  engine::TextStyle style = centred(engine::FontFace::InterfaceBold, 18);
  style.valign = engine::VAlign::Top;
  style.wrapWidthPx = std::max(100.0, viewWidth - 2 * (kMarginPx + kPadPx));
  style.color = engine::Color::hex(0xFFD27A);
  const engine::Vec2 size = r.measureText(notice.text, style);
  // A dark plate under it, so that it reads over the sky, the menu and the field alike.
  const double halfW = std::min(size.x, style.wrapWidthPx) / 2 + kPadPx;
  r.drawRect({viewWidth / 2 - halfW, topPx, viewWidth / 2 + halfW, topPx + size.y + 2 * kPadPx},
             engine::colors::kBlack, 0.7, false);
  draw_text_shadow(r, viewWidth / 2, topPx + kPadPx, notice.text, style.color, 1, style);
}

}  // namespace ironmire
