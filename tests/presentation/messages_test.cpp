// The battle's event texts: how long each lives, how it moves and where it is drawn, and the
// halo that sets each colour apart from the field.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>
#include <vector>

#include "engine/backend/headless/headless_platform.hpp"
#include "presentation/messages.hpp"
#include "presentation/text_draw.hpp"
#include "shell/settings.hpp"
#include "support/battle_fixture.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;
using testing_support::mapsWith;

std::string wideField() {
  return mapsWith(R"([[{"name": "Hill 304", "width": 120, "trenches": []}]])");
}

// Where the last text equal to `text` was drawn (the text itself, after shadows and halos).
std::optional<engine::Vec2> drawnAt(BattleFixture& f, const std::string& text) {
  engine::RecordingRenderer r;
  // Nothing is stepped here, so a test can look at the same moment repeatedly.
  f.game().draw(r);
  std::optional<engine::Vec2> at;
  // Each match overwrites the one before, which leaves the last; a text that was not drawn gives
  // an empty optional.
  for (const auto& t : r.texts())
    if (t.text == text) at = engine::Vec2{t.x, t.y};
  return at;
}

// At 30 steps a second the hold is 45 steps and the fade 90. After 90 steps half the fade is done,
// 45 / 90 = 0.5; the title must live through step 134 and be gone at 135.
TEST(MissionTitle, HoldsForOneAndAHalfSecondsThenFadesForThree) {
  BattleFixture f({wideField()});
  auto* title = static_cast<MissionTitleFade*>(f.scene().first(MissionTitleFade::kType));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->text, "Hill 304");
  ASSERT_TRUE(drawnAt(f, "Hill 304"));
  EXPECT_EQ(drawnAt(f, "Hill 304")->x, 640);
  f.step(45);
  EXPECT_EQ(title->alpha, 1);
  EXPECT_FALSE(title->hasStarted);
  f.step(45);
  EXPECT_TRUE(title->hasStarted);
  EXPECT_NEAR(title->alpha, 0.5, 1e-9);
  f.step(44);
  EXPECT_TRUE(f.scene().exists(MissionTitleFade::kType));
  f.step(1);
  EXPECT_FALSE(f.scene().exists(MissionTitleFade::kType));
}

// Every shipped level's name fits across the small and the middle view; a short name keeps the
// title's full size (34 px scaled by 2.25).
TEST(MissionTitle, EveryShippedNameFitsTheView) {
  std::ifstream file(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data" / "maps.json");
  const nlohmann::json maps = nlohmann::json::parse(file);
  std::vector<std::string> names = {"Hill 304"};
  for (const auto& campaign : maps["default"])
    for (const auto& lvl : campaign) names.push_back(lvl["name"]);
  for (const auto& [w, h] : {std::pair{800, 600}, std::pair{1280, 720}}) {
    BattleFixture::Options o;
    o.mapsJson = mapsWith(R"([[{"name": "Hill 304", "width": 120, "trenches": []}]])");
    o.viewW = w, o.viewH = h;
    BattleFixture f(o);
    auto* title = static_cast<MissionTitleFade*>(f.scene().first(MissionTitleFade::kType));
    ASSERT_NE(title, nullptr);
    for (const std::string& name : names) {
      title->text = name;
      engine::RecordingRenderer r;
      f.game().draw(r);
      const engine::RecordingRenderer::TextRecord* last = nullptr;
      for (const auto& t : r.texts())
        if (t.text == name) last = &t;
      ASSERT_NE(last, nullptr) << name;
      const double drawnW = r.measureText(name, last->style).x * last->style.xscale;
      EXPECT_LE(drawnW, w - 2 * 16 + 1e-6) << w << "x" << h << " " << name;
      if (name == "Hill 304") {
        EXPECT_NEAR(last->style.sizePx * last->style.yscale, 34 * 2.25, 1e-6) << w;
      }
    }
  }
}

// The pause panel lies under the overlay's texts: the title is not drawn over it.
TEST(MissionTitle, IsNotDrawnWhileThePausePanelIsUp) {
  BattleFixture f({wideField()});
  ASSERT_TRUE(drawnAt(f, "Hill 304"));
  f.battle().flow.paused = 1;
  EXPECT_FALSE(drawnAt(f, "Hill 304"));
  f.battle().flow.paused = 0;
  EXPECT_TRUE(drawnAt(f, "Hill 304"));
}

TEST(FloatingMessage, DriftsUpRightWithTheFieldAndGoesAfterOneSecond) {
  BattleFixture f({wideField()});
  f.step(140);  // the title is gone
  engine::Scene& s = f.scene();
  s.create<TextPop>(1260, 500, "Trench won!", message_colors::kYellow);
  // One px right and one up per step: 1260 + 10 and 500 - 10.
  f.step(10);
  auto at = drawnAt(f, "Trench won!");
  ASSERT_TRUE(at);
  EXPECT_EQ(at->x, 1270);
  EXPECT_EQ(at->y, 490);
  s.view.x = 300;  // the camera scrolls: the message keeps its spot on the field
  at = drawnAt(f, "Trench won!");
  // 1270 on the field less the view's 300; no step follows the scroll, so the drift adds nothing.
  EXPECT_EQ(at->x, 970);
  f.step(19);
  EXPECT_TRUE(s.exists(TextPop::kType));
  f.step(1);
  EXPECT_FALSE(s.exists(TextPop::kType));
}

// Units ordered together say one word at nearly one place: it is drawn once, not as a smudge.
// The same word a line away, and other words on the same spot, are drawn as ever.
TEST(FloatingMessage, TheSameWordsOnTopOfOlderOnesAreDrawnOnce) {
  BattleFixture f({wideField()});
  f.step(140);  // the title is gone
  engine::Scene& s = f.scene();
  s.create<TextPop>(400, 300, "Advancing!");
  f.step();  // the older of the smudge has drifted to (401, 299)
  for (const auto& [x, y] : {std::pair{401.0, 299.0}, {410.0, 306.0}, {392.0, 293.0}})
    s.create<TextPop>(x, y, "Advancing!");
  s.create<TextPop>(401, 345, "Advancing!");  // a line below
  s.create<TextPop>(405, 302, "Holding!");
  engine::RecordingRenderer r;
  f.game().draw(r);
  std::set<std::pair<double, double>> advancing;
  int holding = 0;
  for (const auto& t : r.texts()) {
    if (t.text == "Advancing!" && t.color == message_colors::kWhite) advancing.insert({t.x, t.y});
    if (t.text == "Holding!" && t.color == message_colors::kWhite) ++holding;
  }
  EXPECT_EQ(advancing, (std::set<std::pair<double, double>>{{401, 299}, {401, 345}}));
  EXPECT_EQ(holding, 1);
}

TEST(FloatingMessage, MoneyShowsTheFigureAndTheIconFlag) {
  BattleFixture f({wideField()});
  // A whole figure is written without decimals, any other with two: 50 gives +$50 and 12.5 gives
  // +$12.50.
  pop_money(f.scene(), 100, 400, 50, message_colors::kYellow);
  pop_money(f.scene(), 100, 400, 12.5, message_colors::kRed);
  std::vector<std::string> texts;
  f.scene().eachOf<TextPop>(TextPop::kType, [&](TextPop& p) {
    EXPECT_TRUE(p.money);
    texts.push_back(p.text);
  });
  EXPECT_EQ(texts, (std::vector<std::string>{"+$50", "+$12.50"}));
}

TEST(Announcement, GrowsToFullSizeInHalfASecondAndHoldsIt) {
  BattleFixture f({wideField()});
  auto& grow = f.scene().create<TextGrow>(0, 0, "Speed Boost!", message_colors::kYellow);
  // One growth step of 2 / 30 is already there at creation, so 14 more reach 15 * 2 / 30 = 1.
  EXPECT_NEAR(grow.size, 2.0 / 30, 1e-12);
  f.step(14);
  EXPECT_NEAR(grow.size, 1, 1e-9);
  // Exact this time: the size must stop at 1 and not go on to 32 / 30.
  f.step(1);
  EXPECT_EQ(grow.size, 1);
  f.step(14);
  EXPECT_TRUE(f.scene().exists(TextGrow::kType));
  // Step 30 removes the instance that grow refers to, so from here the scene is asked instead.
  f.step(1);
  EXPECT_FALSE(f.scene().exists(TextGrow::kType));
}

// A save that fails is told on screen once: from the next step for eight seconds, with why,
// and never again however many saves fail after it (and once on standard error).
TEST(SaveNotice, AFailedSaveIsShownOnceForEightSeconds) {
  BattleFixture f({wideField()});
  const std::filesystem::path save = f.game().folders().save;
  std::filesystem::remove(save / kSettingsFile);
  ASSERT_EQ(::mkfifo((save / "a-fifo").c_str(), 0644), 0);
  std::filesystem::create_symlink("a-fifo", save / kSettingsFile);
  const auto shown = [&f] {
    engine::RecordingRenderer r;
    f.game().draw(r);
    std::vector<std::string> notices;
    for (const auto& t : r.texts())
      if (t.text.starts_with("Progress cannot be saved: ")) notices.push_back(t.text);
    return notices;
  };
  f.step();
  EXPECT_TRUE(shown().empty());

  testing::internal::CaptureStderr();
  EXPECT_FALSE(save_progress(save, 0, 0));
  f.step();
  ASSERT_FALSE(shown().empty());
  EXPECT_NE(shown().back().find("link to a FIFO"), std::string::npos) << shown().back();
  f.step(8 * kSceneSpeed - 1);
  EXPECT_FALSE(shown().empty()) << "eight seconds";
  f.step();
  EXPECT_TRUE(shown().empty());
  EXPECT_FALSE(save_setting(save, "musicOn", 0));
  EXPECT_FALSE(save_progress(save, 0, 1));
  f.step(3);
  EXPECT_TRUE(shown().empty()) << "told once";
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("progress cannot be saved"), err.rfind("progress cannot be saved")) << err;
  EXPECT_NE(err.find("progress cannot be saved"), std::string::npos) << err;
}

}  // namespace

namespace {

// Each colour the battle's texts take is set apart by the halo of greater contrast: the dark
// ones keep their colour inside a pale halo, the light ones sit in a dark one.
TEST(TextHalo, EachColourOfTheRulesTakesTheHaloOfGreaterContrast) {
  const engine::Color dark = engine::Color::hex(0x101010), pale = engine::Color::hex(0xF4EEDC);
  struct Case {
    engine::Color ink, halo;
  };
  for (const Case c :
       {Case{message_colors::kDarkRed, pale}, Case{engine::Color::hex(0x800080), pale},
        Case{engine::colors::kBlack, pale}, Case{message_colors::kWhite, dark},
        Case{message_colors::kYellow, dark}, Case{message_colors::kRed, dark}})
    EXPECT_EQ(halo_for(c.ink), c.halo)
        << int(c.ink.r) << "," << int(c.ink.g) << "," << int(c.ink.b);
  EXPECT_EQ(halo_width_px(18), 1);
  EXPECT_EQ(halo_width_px(34), 2);
  EXPECT_EQ(halo_width_px(60), 4);
}

// "Trench lost!" is drawn in its own dark red, last, over a pale halo all round it.
TEST(TextHalo, AFloatingMessageKeepsItsColourOverItsHalo) {
  BattleFixture f({wideField()});
  f.step();
  f.scene().create<TextPop>(300, 200, "Trench lost!", message_colors::kDarkRed);
  engine::RecordingRenderer r;
  f.game().draw(r);
  std::vector<engine::RecordingRenderer::TextRecord> drawn;
  for (const auto& t : r.texts())
    if (t.text == "Trench lost!" && std::abs(t.x - 300) <= 1 && std::abs(t.y - 200) <= 1)
      drawn.push_back(t);  // this one, not those the battle's start popped at the field's ends
  ASSERT_EQ(drawn.size(), 9u) << "eight halo copies and the ink";
  EXPECT_EQ(drawn.back().color, message_colors::kDarkRed);
  std::set<std::pair<double, double>> around;
  for (std::size_t i = 0; i + 1 < drawn.size(); ++i) {
    EXPECT_EQ(drawn[i].color, halo_for(message_colors::kDarkRed));
    around.insert({drawn[i].x - drawn.back().x, drawn[i].y - drawn.back().y});
  }
  EXPECT_EQ(around.size(), 8u) << "one pixel out in every direction";
}

}  // namespace
