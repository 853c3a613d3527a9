// The HUD as drawn: money, clock and level line always; the pause panel's title while paused;
// the end panel's result and figures once the battle is decided.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/backend/headless/headless_platform.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/backend/sdl/sdl_system.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/font_finder.hpp"
#include "engine/gfx/image.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "presentation/messages.hpp"
#include "support/battle_fixture.hpp"
#include "ui/battle_controls.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

std::vector<std::string> drawnTexts(BattleFixture& f) {
  engine::RecordingRenderer r;
  f.game().draw(r);
  std::vector<std::string> texts;
  for (const auto& t : r.texts()) texts.push_back(t.text);
  return texts;
}

bool has(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Two levels: the first's win goes on to the second; the second's closes the campaign.
constexpr const char* kTwoLevels =
    R"([[{"name": "Ypres Road", "width": 60, "trenches": [30]},
         {"name": "Hill 60", "width": 60, "trenches": [30], "closing": "The hill is ours."}]])";

TEST(BattleHud, MoneyClockAndLevelLineThenPauseAndEndPanels) {
  BattleFixture f({testing_support::mapsWith(kTwoLevels)});
  f.step(61);
  f.game().state().DifName = "Normal";
  auto texts = drawnTexts(f);
  EXPECT_TRUE(has(texts, "$700"));
  EXPECT_TRUE(has(texts, "0:02"));
  EXPECT_TRUE(has(texts, "Ypres Road  Normal"));
  EXPECT_FALSE(has(texts, "PAUSED"));

  f.battle().flow.paused = 1;
  texts = drawnTexts(f);
  EXPECT_TRUE(has(texts, "PAUSED"));
  EXPECT_TRUE(has(texts, "$700")) << "the money stays visible over the pause panel";

  f.battle().flow.paused = 0;
  f.battle().flow.gameOver = 1;
  f.battle().flow.winner = kPlayer;
  f.battle().kills = 7;
  f.battle().Time = "0:59";
  texts = drawnTexts(f);
  for (const char* want : {"You win!!", "Kills: 7", "Deaths: 0", "Time: 0:59"})
    EXPECT_TRUE(has(texts, want)) << want;
  EXPECT_FALSE(has(texts, "The hill is ours."));
  f.battle().flow.winner = kComputer;
  EXPECT_TRUE(has(drawnTexts(f), "You lose!!"));
}

// The campaign's last level won: the figures on one line, then the campaign's closing words; a
// loss there shows the figures as ever.
TEST(BattleHud, TheLastLevelsWinShowsTheCampaignsClosingWords) {
  BattleFixture::Options o{testing_support::mapsWith(kTwoLevels)};
  o.level = 1;
  BattleFixture f(o);
  f.step(2);
  f.battle().flow.gameOver = 1;
  f.battle().flow.winner = kPlayer;
  f.battle().kills = 7;
  f.battle().Time = "4:05";
  auto texts = drawnTexts(f);
  EXPECT_TRUE(has(texts, "You win!!"));
  EXPECT_TRUE(has(texts, "Kills: 7    Deaths: 0    Time: 4:05"));
  EXPECT_TRUE(has(texts, "The hill is ours."));
  f.battle().flow.winner = kComputer;
  texts = drawnTexts(f);
  EXPECT_TRUE(has(texts, "Kills: 7"));
  EXPECT_FALSE(has(texts, "The hill is ours."));
}

// Where `first` was drawn in the frame; the frame's size when it was not.
std::size_t drawnAt(const std::vector<std::string>& texts, const std::string& first) {
  return static_cast<std::size_t>(std::find(texts.begin(), texts.end(), first) - texts.begin());
}

// The pause and end panels lie over the field's texts (the mission title, the floating
// messages, the tip banner): none of them may show through a panel.
TEST(BattleHud, PanelsLieOverTheTitleMessagesAndBanner) {
  BattleFixture f({testing_support::mapsWith(
      R"([[{"name": "Ypres Road", "width": 60, "trenches": [30], "tip": "Hold the line."}]])")});
  f.step(20);  // the title still shows in full, the tip too
  f.scene().create<TextPop>(640.0, 300.0, "Trench won!");

  f.battle().flow.paused = 1;
  auto texts = drawnTexts(f);
  const std::size_t panel = drawnAt(texts, "PAUSED");
  ASSERT_LT(panel, texts.size());
  // The floating messages go on under the panel; the title and the banner are not drawn at
  // all while it is up.
  ASSERT_LT(drawnAt(texts, "Trench won!"), panel) << "Trench won! is drawn over the pause panel";
  for (const char* hidden : {"Ypres Road", "Hold the line."})
    EXPECT_EQ(drawnAt(texts, hidden), texts.size()) << hidden << " shows with the pause panel";

  f.battle().flow.paused = 0;
  f.battle().flow.gameOver = 1;
  f.battle().flow.winner = kComputer;
  texts = drawnTexts(f);
  const std::size_t result = drawnAt(texts, "You lose!!");
  ASSERT_LT(result, texts.size());
  for (const char* under : {"Ypres Road", "Trench won!"})
    EXPECT_LT(drawnAt(texts, under), result) << under << " is drawn over the end panel";
}

// Money too long for the room before the spawn row is drawn narrower, ending before it.
TEST(BattleHud, LongMoneyFitsBeforeTheSpawnRow) {
  BattleFixture f(
      {testing_support::mapsWith(R"([[{"name": "Q", "width": 60, "trenches": [30]}]])")});
  f.step();
  const auto* hold = f.scene().get<BtnSpawnUnit>(f.parts().controls->holdButton);
  ASSERT_NE(hold, nullptr);
  for (double gold : {700.0, 123456789.0}) {
    f.battle().player.gold = gold;
    engine::RecordingRenderer r;
    f.game().draw(r);
    const std::string shown = gold < 1000 ? "$700" : "$123456789";
    const auto it = std::find_if(r.texts().begin(), r.texts().end(),
                                 [&](const auto& t) { return t.text == shown; });
    ASSERT_NE(it, r.texts().end()) << shown;
    const double width = r.measureText(shown, it->style).x * it->style.xscale;
    EXPECT_LE(it->x + width, hold->startX) << shown;
    EXPECT_EQ(it->style.xscale == 1, gold < 1000) << shown;
  }
}

TEST(BattleHud, MoneyFarOutOfRangeShowsAtItsBound) {
  BattleFixture f(
      {testing_support::mapsWith(R"([[{"name": "Q", "width": 60, "trenches": [30]}]])")});
  f.step();
  struct Case {
    double money;
    const char* shown;
  };
  const Case cases[] = {
      {1e300, "$999999999999"},
      {-1e300, "$-999999999999"},
      {9.2233720368547758e18, "$999999999999"},
      {1234.99, "$1234"},
      {-0.5, "$-1"},
  };
  for (const Case& c : cases) {
    f.battle().player.gold = c.money;
    EXPECT_TRUE(has(drawnTexts(f), c.shown)) << c.money;
  }
}

}  // namespace

namespace {

// How many rows of pixels `text` inks, drawn with the shipped fonts in `style` on a picture
// the size of the view (1:1, as on the drawing surface).
int inkedRows(const std::string& text, engine::TextStyle style) {
  engine::SdlLibrary sdl(false);
  std::string error;
  const auto fonts = engine::findFonts(error);
  engine::SpriteBank none;
  if (!sdl.ok() || !fonts) return -1;
  auto r = engine::SdlRenderer::offscreen(600, 120, none, &*fonts);
  if (!r) return -1;
  style.color = engine::colors::kWhite, style.alpha = 1, style.xscale = style.yscale = 1;
  style.halign = engine::HAlign::Left, style.valign = engine::VAlign::Top;
  r->drawFrame([&](engine::Renderer& to) { to.drawText(10, 10, text, style); });
  engine::Image img;
  if (!r->readPixels(img)) return -1;
  int first = -1, last = -1;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.rgba[static_cast<std::size_t>(y * img.width + x) * 4] > 128) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return first < 0 ? 0 : last - first + 1;
}

// On a 1920 x 1080 screen under "auto" the level line's capitals and the money's figures stand
// at least 20 screen pixels high: their height on the surface times the view's scale.
TEST(BattleHud, TheLevelLineAndMoneyAreAtLeast20PxHighOnA1080Screen) {
  BattleFixture::Options o{
      testing_support::mapsWith(R"([[{"name": "Ypres Road", "width": 60, "trenches": [30]}]])")};
  o.viewW = 1920, o.viewH = 1080;
  BattleFixture f(o);
  f.step();
  f.game().state().DifName = "Normal";
  ASSERT_EQ(f.game().state().viewScale, 1.5);
  engine::RecordingRenderer r;
  f.game().draw(r);
  const std::string money = "$" + std::to_string(static_cast<int>(f.battle().player.gold));
  for (const std::string& text : {std::string("Ypres Road  Normal"), money}) {
    const auto it = std::find_if(r.texts().rbegin(), r.texts().rend(),
                                 [&](const auto& t) { return t.text == text; });
    ASSERT_NE(it, r.texts().rend()) << text;
    // Capitals and figures only: a descender would add what is not their height.
    const int caps = inkedRows(text[0] == '$' ? "5" : "Y", it->style);
    ASSERT_GT(caps, 0) << "the shipped fonts are needed";
    EXPECT_GE(caps * f.game().state().viewScale, 20) << text << ": " << caps << " rows";
  }
}

}  // namespace
