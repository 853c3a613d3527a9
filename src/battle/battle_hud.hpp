// BattleHud: the battle's overlay under the controls: the control-bar shade, the pause panel,
// money, clock, the level line, both sides' bonus gauges and power-ups, the tooltip, and once
// the battle is decided the end panel with its result (it also opens the end buttons then).
#pragma once

#include <string>

#include "engine/core/instance.hpp"
#include "engine/geom/rect.hpp"

namespace ironmire {

struct BattleFlow;
struct LevelInfo;

// Whether the battle just won was its campaign's last level (level `map`): the end panel then
// shows the campaign's closing words under the figures, and offers no "Continue".
bool campaign_won(const BattleFlow& flow, const LevelInfo& level, int map);
// The closing words of the level's campaign: its "closing", or plain words for a campaign whose
// file has none.
const std::string& closing_words(const LevelInfo& level);

// The pause panel's header stands this far from the panel's top-left corner.
inline constexpr double kPauseHeaderDxPx = -6, kPauseHeaderDyPx = -30;

// The scale of both bonus gauges while the pause panel is open: 1 where, at their place in the
// top corners, neither meets the panel or its header; on a narrower view, small enough for
// both to stand beside the panel, each keeping its corner.
double bonus_gauge_scale(double viewW, double gaugeW, double gaugeTop, double gaugeH,
                         const engine::Rect& panel, const engine::Rect& header);

class BattleHud final : public engine::Instance {
 public:
  static constexpr engine::ObjectType kType{"BattleHud"};
  void onCreate() override;
  void onStep() override;
  void onDraw(engine::Renderer&) const override {}
  void onDrawOverlay(engine::Renderer& r) const override;

 private:
  struct Frame;
  static void drawPurseAndClock(engine::Renderer& r, const Frame& f);
  static void drawGauges(engine::Renderer& r, const Frame& f, const engine::Rect& panelBox,
                         const engine::Rect& headerBox);
  static void drawEndPanel(engine::Renderer& r, const Frame& f);
};

}  // namespace ironmire
