// What a player reads in a battle lies in its own box on every size a player can meet, measured
// with the shipped fonts and art: the power-up gauges beside the pause panel and its header,
// the multiplier badge's number inside its face, the tutorial's text between its two signs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "battle/commander_rules.hpp"
#include "battle/multiplier_badge.hpp"
#include "core/battle_flow.hpp"
#include "engine/io/json.hpp"
#include "support/battle_fixture.hpp"
#include "support/full_campaigns.hpp"
#include "support/layout_probe.hpp"
#include "support/shipped_banners.hpp"
#include "ui/tutorial.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;
using testing_support::LayoutProbe;
using testing_support::ScreenSize;

BattleFixture::Options on(const ScreenSize& size) {
  BattleFixture::Options o;
  const int blocks = size.fieldBlocks ? size.fieldBlocks : 100;
  o.mapsJson = testing_support::mapsWith(R"([[{"name": "Fit", "width": )" + std::to_string(blocks) +
                                         R"(, "treeChance": 0.0001, "trenches": [20, 40]}]])");
  o.viewW = size.w, o.viewH = size.h;
  o.phone = size.phone;
  o.viewScale = size.viewScale;
  o.shippedArt = true;
  return o;
}

std::string boxText(const engine::Rect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " to " + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// Both gauges, full and showing a power-up's word, while the pause panel is open: neither meets
// the panel, its "PAUSED" header or the menu button, each stays in the view, and its word and
// fill stay on it.
TEST(ScreenFit, PowerUpGaugesStandClearOfThePausePanelAtEverySupportedSize) {
  for (const ScreenSize& size : testing_support::supportedScreens(true)) {
    SCOPED_TRACE(size.name());
    BattleFixture f(on(size));
    ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
    f.step(2);
    f.battle().player.bonusPoints = f.battle().computer.bonusPoints = kPowerUpCost - 1;
    f.battle().player.immunity = f.battle().computer.speedBoost = 1;
    f.battle().flow.paused = 1;
    LayoutProbe probe;
    ASSERT_EQ(probe.error(), "");
    f.game().draw(probe);

    const auto panels = probe.spritesNamed("spr_pause_panel");
    const auto headers = probe.spritesNamed("spr_pause_header");
    const auto menus = probe.spritesNamed("spr_btn_green");
    ASSERT_EQ(panels.size(), 1u);
    ASSERT_EQ(headers.size(), 1u);
    ASSERT_EQ(menus.size(), 1u);
    const auto gauges = probe.spritesNamed("spr_bonus_display");
    ASSERT_FALSE(gauges.empty());
    const engine::Rect view{0, 0, f.scene().view.width, f.scene().view.height};
    for (const auto& g : gauges) {
      EXPECT_FALSE(testing_support::meet(g.box, panels[0].box)) << "gauge " << boxText(g.box);
      EXPECT_FALSE(testing_support::meet(g.box, headers[0].box))
          << "gauge " << boxText(g.box) << " over the header " << boxText(headers[0].box);
      EXPECT_FALSE(testing_support::meet(g.box, menus[0].box)) << "gauge " << boxText(g.box);
      EXPECT_TRUE(testing_support::inside(g.box, view)) << "gauge " << boxText(g.box);
    }
    const auto onAGauge = [&](const engine::Rect& r) {
      for (const auto& g : gauges)
        if (testing_support::inside(r, g.box)) return true;
      return false;
    };
    for (const char* word : {"Immunity", "Speed"}) {
      const auto drawn = probe.textsSaying(word);
      ASSERT_EQ(drawn.size(), 1u) << word;
      EXPECT_TRUE(onAGauge(drawn[0].box)) << word << " at " << boxText(drawn[0].box);
    }
    int fills = 0;
    for (const auto& r : probe.rects())
      if (r.color == engine::Color::hex(0xE0C040) || r.color == engine::Color::hex(0x9A2A1E)) {
        EXPECT_TRUE(onAGauge(r.rect)) << "fill " << boxText(r.rect);
        ++fills;
      }
    EXPECT_EQ(fills, 2) << "both troughs fill";
  }
}

// The number, its shadow included, stays inside the badge's face at the pulse's least and most,
// for one digit and for two.
TEST(ScreenFit, TheMultiplierStaysInsideTheBadgesFace) {
  for (const ScreenSize& size :
       {ScreenSize{800, 600, false}, ScreenSize{1920, 1080, false}, ScreenSize{800, 480, true}}) {
    SCOPED_TRACE(size.name());
    BattleFixture f(on(size));
    f.step(2);
    auto* badge = static_cast<Multiplier*>(f.scene().first(Multiplier::kType));
    ASSERT_NE(badge, nullptr);
    for (int multiplier : {1, 4, 12}) {
      for (double pulse : {Multiplier::kMinSize, Multiplier::kMaxSize}) {
        f.battle().player.multiplier = multiplier;
        badge->size = pulse;
        LayoutProbe probe;
        ASSERT_EQ(probe.error(), "");
        f.game().draw(probe);
        const auto plates = probe.spritesNamed("spr_multiplier_badge");
        ASSERT_EQ(plates.size(), 1u);
        const std::string text = std::to_string(multiplier) + "x";
        const auto drawn = probe.textsSaying(text);
        ASSERT_FALSE(drawn.empty()) << text;
        for (const auto& t : drawn)
          for (double x : {t.box.left, t.box.right})
            for (double y : {t.box.top, t.box.bottom})
              EXPECT_LE(std::hypot(x - badge->x, y - badge->y), Multiplier::kFaceRadiusPx)
                  << text << " at pulse " << pulse << ": " << boxText(t.box);
      }
    }
  }
}

// Every banner the game ships, guided steps (desktop and phone texts) and the levels' tips,
// keeps its text inside the box and clear of both "!" signs.
TEST(ScreenFit, TheTutorialsTextKeepsClearOfItsSignsAtEverySupportedSize) {
  const auto banners = testing_support::shippedBanners();
  constexpr double kGapPx = 4;
  for (const ScreenSize& size : testing_support::supportedScreens(true)) {
    SCOPED_TRACE(size.name());
    BattleFixture f(on(size));
    f.step();
    for (const auto& [kind, tip] : banners) {
      if (engine::Instance* old = f.scene().first(Tutorial::kType)) f.scene().destroy(*old);
      const std::string text = f.scene().create<Tutorial>(0, 0, kind, tip).text();
      LayoutProbe probe;
      ASSERT_EQ(probe.error(), "");
      f.game().draw(probe);
      const auto drawn = probe.textsSaying(text);
      const auto signs = probe.textsSaying("!");
      ASSERT_EQ(drawn.size(), 1u) << text;
      ASSERT_EQ(signs.size(), 2u) << text;
      engine::Rect box{};
      for (const auto& r : probe.rects())
        if (r.outline && testing_support::inside(signs[0].box, r.rect)) box = r.rect;
      const engine::Rect between{signs[0].box.right + kGapPx, box.top + kGapPx,
                                 signs[1].box.left - kGapPx, box.bottom - kGapPx};
      EXPECT_TRUE(testing_support::inside(drawn[0].box, between))
          << "'" << text << "' at " << boxText(drawn[0].box) << ", room " << boxText(between);
      for (const auto& sign : signs) EXPECT_TRUE(testing_support::inside(sign.box, box));
    }
  }
}

// The end panel of a campaign's last level won: the figures' line and the longest shipped
// closing words stay on the panel, clear of its buttons, at every size a player can meet.
TEST(ScreenFit, TheClosingWordsStayOnTheEndPanelClearOfItsButtons) {
  const nlohmann::json full = testing_support::fullCampaignsFromShipped();
  std::size_t longest = 0;
  for (std::size_t c = 0; c < full["default"].size(); ++c)
    if (full["default"][c].back().value("closing", "").size() >
        full["default"][longest].back().value("closing", "").size())
      longest = c;
  const std::string words = full["default"][longest].back().value("closing", "");
  ASSERT_FALSE(words.empty()) << "the shipped campaigns close with words of their own";
  for (const ScreenSize& size : testing_support::supportedScreens(false)) {
    SCOPED_TRACE(size.name());
    BattleFixture::Options o = on(size);
    o.mapsJson = full.dump();
    o.campaign = static_cast<int>(longest);
    o.level = kMaxCampaignLevels - 1;
    BattleFixture f(o);
    ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
    f.step(2);
    f.battle().decide(kPlayer);
    f.step(2);
    LayoutProbe probe;
    ASSERT_EQ(probe.error(), "");
    f.game().draw(probe);
    const auto panels = probe.spritesNamed("spr_level_complete_panel");
    ASSERT_EQ(panels.size(), 1u);
    const engine::Rect room = testing_support::inset(panels[0].box, 24);
    const auto buttons = probe.spritesNamed("spr_btn_bottom");
    ASSERT_FALSE(buttons.empty());
    const auto drawn = probe.textsSaying(words);
    ASSERT_FALSE(drawn.empty());
    for (const auto& t : drawn) {
      EXPECT_TRUE(testing_support::inside(t.box, room))
          << boxText(t.box) << " in " << boxText(room);
      for (const auto& b : buttons)
        EXPECT_FALSE(testing_support::meet(t.box, b.box)) << boxText(t.box);
    }
  }
}

}  // namespace
