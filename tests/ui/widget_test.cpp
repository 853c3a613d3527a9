// The pressable widget through a small control of its own: which pointer paths act and click,
// the enabled and active rules, hover feedback on desktop and phone, and when the click comes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ironmire_game.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/core/input.hpp"
#include "engine/core/scene.hpp"
#include "engine/gfx/sprite_bank.hpp"
#include "shell/ironmire.hpp"
#include "support/temp_dir.hpp"
#include "support/test_game.hpp"
#include "ui/widget.hpp"

namespace {

using namespace ironmire;
using engine::MouseButton;

constexpr const char* kArt = "spr_btn_bottom";  // the panels' text button
// The probe's left and top edge. The tests press 20 px inside it (120, 120) and leave it to the
// left at x = 80.
constexpr double kX = 100, kY = 100;

// A control that counts its actions; `switchesSound` makes it flip the sound setting, as the
// sound toggles do, and click after that.
class Probe final : public PressableWidget {
 public:
  static constexpr engine::ObjectType kType{"Probe", &PressableWidget::kType};
  // The click's timing goes to the base class: a probe that flips the sound clicks after act(), so
  // the new setting decides whether it is heard, and a plain one clicks before.
  explicit Probe(bool switchesSound)
      : PressableWidget(kArt, switchesSound ? Click::AfterAction : Click::BeforeAction),
        switchesSound_(switchesSound) {}
  int actions = 0;

 private:
  void act() override {
    ++actions;
    if (switchesSound_) {
      GameState& st = ironmire::ironmire(*this).state();
      // 1 becomes 0 and anything else becomes 1, so two actions bring back a setting of 1.
      st.Sound = st.Sound == 1 ? 0 : 1;
    }
  }
  bool switchesSound_;
};

// The shipped button art's frames, size, origin and hit box, as solid stand-in pixels.
void addShippedButtonArt(engine::SpriteBank& bank) {
  std::ifstream in(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets" / "sprites.json");
  const auto entry = nlohmann::json::parse(in).at("sprites").at(kArt);
  // A failed ASSERT returns from the function it stands in, which has to be void, and here that
  // means the art is not added to the bank.
  ASSERT_EQ(entry.at("mask"), "box") << "the stand-in is a box; give it the art's shape";
  const int w = entry.at("size").at(0), h = entry.at("size").at(1);
  // One solid image for each file the shipped entry lists. The pixels are all alike, so the tests
  // tell the hover and press states apart by the widget's frame number and not by its picture.
  const std::vector<engine::Image> frames(
      entry.at("files").size(), testing_support::makeImage(w, h, [](int, int) { return true; }));
  bank.add(kArt, frames, entry.at("origin").at(0), entry.at("origin").at(1), engine::MaskKind::Box);
}

// A game on the headless backend with one scene holding one probe at (kX, kY).
class WidgetBench {
 public:
  explicit WidgetBench(bool phone = false, bool switchesSound = false)
      : window_(1920, 1080, phone) {
    // The art goes into the bank before the game starts and the scene makes the probe, as the
    // probe is built on that sprite.
    addShippedButtonArt(sprites_);
    game_ = std::make_unique<IronmireGame>(engine::Services{window_, audio_, sprites_},
                                           defaultFolders(temp_.path(), temp_.path()));
    // The scene's set-up captures this bench's address to store the probe's id, so the bench must
    // stay where it was built.
    game_->addScene({"rm_widgetBench", 60, [this, switchesSound](engine::Scene& s) {
                       probe_ = s.create<Probe>(kX, kY, switchesSound).id();
                     }});
    game_->start();
    game_->gotoScene("rm_widgetBench");
    game_->step();
    // Every test begins with the sound on and an empty log. Whatever was played while the game
    // started is thrown away, so the first sounds() or clicks() reports only what the test caused.
    game_->state().Sound = 1;
    audio_.takePlayed();
  }
  ~WidgetBench() { game_.reset(); }  // before the folder goes

  // Looked up by id on each call, and among inactive instances too, so a test can still read the
  // frame and the actions of a probe it has deactivated.
  Probe& probe() { return static_cast<Probe&>(*game_->scene().findEvenInactive(probe_)); }
  engine::Scene& scene() { return game_->scene(); }
  Ironmire& game() { return *game_; }

  // Each call is one step: the pointer moves to (x, y), then the button goes down or up.
  void move(double x, double y) {
    game_->input().pointerMove(x, y);
    game_->step();
  }
  void down(double x, double y) {
    game_->input().pointerMove(x, y);
    game_->input().buttonDown(MouseButton::Left);
    game_->step();
  }
  void up(double x, double y) {
    game_->input().pointerMove(x, y);
    game_->input().buttonUp(MouseButton::Left);
    game_->step();
  }
  // Names of the sounds played since the last call.
  std::vector<std::string> sounds() { return audio_.takePlayed(); }
  // Counts by emptying the log, so a second call sees only later sounds. A test that wants more
  // than the clicks has to take sounds() once and count in that list.
  int clicks() {
    const auto played = sounds();
    return static_cast<int>(std::count(played.begin(), played.end(), "click"));
  }

 private:
  testing_support::TempDir temp_{"ironmire-widget"};
  engine::HeadlessWindow window_;
  engine::HeadlessAudio audio_{nullptr};
  engine::SpriteBank sprites_;
  std::unique_ptr<Ironmire> game_;
  engine::InstanceId probe_;
};

TEST(PressableWidget, ActsAndClicksOnlyOnAReleaseThatEndsAPressMadeOverIt) {
  // 120 lies over the probe and 80 to the left of it. The y is 120 throughout, so x alone decides
  // whether a step is over the widget.
  constexpr double in = kX + 20, out = kX - 20;
  struct Case {
    const char* path;
    std::vector<std::pair<char, double>> steps;  // (m)ove, (d)own, (u)p, at x
    int actions;
  };
  const std::vector<Case> cases = {
      {"press and release over", {{'m', in}, {'d', in}, {'u', in}}, 1},
      {"press over, release outside", {{'m', in}, {'d', in}, {'m', out}, {'u', out}}, 0},
      {"press outside, release over", {{'d', out}, {'m', in}, {'u', in}}, 0},
      {"press over, out and back, release over", {{'d', in}, {'m', out}, {'m', in}, {'u', in}}, 1},
      {"an earlier press over, released outside, then a press outside released over",
       {{'d', in}, {'u', out}, {'d', out}, {'m', in}, {'u', in}},
       0},
      {"press and release over in one step", {{'c', in}}, 1},
  };
  for (const Case& c : cases) {
    // A new bench for each path, so that a press left over from one case cannot arm the next.
    WidgetBench bench;
    for (const auto& [what, x] : c.steps) {
      if (what == 'm') bench.move(x, kY + 20);
      if (what == 'd') bench.down(x, kY + 20);
      if (what == 'u') bench.up(x, kY + 20);
      // Both button changes are queued before the single step that move() runs, so the widget
      // meets the press and the release together.
      if (what == 'c') {
        auto& input = bench.game().input();
        input.pointerMove(x, kY + 20);
        input.buttonDown(MouseButton::Left);
        input.buttonUp(MouseButton::Left);
        bench.move(x, kY + 20);
      }
    }
    EXPECT_EQ(bench.probe().actions, c.actions) << c.path;
    // The same number is expected as for the actions: one click for each action, and silence for a
    // refused path.
    EXPECT_EQ(bench.clicks(), c.actions) << c.path;
  }
}

TEST(PressableWidget, TheClickFollowsTheSoundSetting) {
  WidgetBench bench;
  bench.game().state().Sound = 0;
  bench.down(kX + 20, kY + 20);
  bench.up(kX + 20, kY + 20);
  EXPECT_EQ(bench.probe().actions, 1);
  EXPECT_EQ(bench.clicks(), 0);
}

// The sound starts at 1. The first press makes it 0 and is silent, the second makes it 1 and is
// heard. A click judged by the old setting would give the opposite, one click and then none.
TEST(PressableWidget, AControlThatSwitchesTheSoundClicksByTheNewSetting) {
  WidgetBench bench(false, true);
  const auto press = [&] {
    bench.down(kX + 20, kY + 20);
    bench.up(kX + 20, kY + 20);
  };
  press();  // sound goes off: silence
  EXPECT_EQ(bench.game().state().Sound, 0);
  EXPECT_EQ(bench.clicks(), 0);
  press();  // back on: heard
  EXPECT_EQ(bench.game().state().Sound, 1);
  EXPECT_EQ(bench.clicks(), 1);
}

TEST(PressableWidget, ADisabledWidgetShowsItsFramesButRefusesTheReleaseSilently) {
  WidgetBench bench;
  bench.probe().enabled = false;
  bench.move(kX + 20, kY + 20);
  EXPECT_EQ(bench.probe().frame, 1);
  bench.down(kX + 20, kY + 20);
  EXPECT_EQ(bench.probe().frame, 2);
  // Drops what the hover and the press played, so that the empty log checked below speaks for the
  // release alone.
  bench.sounds();
  bench.up(kX + 20, kY + 20);
  EXPECT_EQ(bench.probe().actions, 0);
  EXPECT_TRUE(bench.sounds().empty());
  EXPECT_EQ(bench.probe().frame, 2) << "a refused release leaves the press frame";
}

TEST(PressableWidget, AnInactiveWidgetIsNotDrawnNotHitAndHearsNoPointer) {
  WidgetBench bench;
  engine::RecordingRenderer drawn;
  bench.game().draw(drawn);
  const int withProbe = drawn.spriteDraws();
  bench.scene().deactivate(bench.probe());
  bench.game().draw(drawn);
  // The same recorder takes both draws, so this relies on its count starting anew with each frame.
  // The one draw fewer is the probe's.
  EXPECT_EQ(drawn.spriteDraws(), withProbe - 1);
  // The point is well inside the art, so a null result comes from the widget being inactive and
  // not from a miss.
  EXPECT_EQ(bench.scene().collisionPoint(kX + 20, kY + 20, PressableWidget::kType, false), nullptr);
  bench.move(kX + 20, kY + 20);
  bench.down(kX + 20, kY + 20);
  bench.up(kX + 20, kY + 20);
  EXPECT_EQ(bench.probe().frame, 0);
  EXPECT_EQ(bench.probe().actions, 0);
  EXPECT_TRUE(bench.sounds().empty());
  // The same press now acts, once. That shows the position was right before, and that nothing was
  // saved up from the press made while the widget was inactive.
  bench.scene().activate(bench.probe().id());
  bench.down(kX + 20, kY + 20);
  bench.up(kX + 20, kY + 20);
  EXPECT_EQ(bench.probe().actions, 1);
}

TEST(PressableWidget, HoverFeedbackOnDesktopOnlyPressFramesEverywhere) {
  struct Case {
    bool phone;
    int hoverFrame;
    int hoverSounds;
  };
  for (const Case c : {Case{false, 1, 1}, Case{true, 0, 0}}) {
    WidgetBench bench(c.phone);
    bench.move(kX + 20, kY + 20);
    const auto played = bench.sounds();
    EXPECT_EQ(bench.probe().frame, c.hoverFrame) << c.phone;
    EXPECT_EQ(std::count(played.begin(), played.end(), "hover"), c.hoverSounds) << c.phone;
    bench.down(kX + 20, kY + 20);
    EXPECT_EQ(bench.probe().frame, 2) << c.phone;
    bench.up(kX + 20, kY + 20);
    // The pointer is still over the widget, yet an accepted release sets frame 0 on the desktop
    // too, not the hover frame 1.
    EXPECT_EQ(bench.probe().frame, 0) << c.phone;
    bench.down(kX + 20, kY + 20);
    // The button is still held while the pointer leaves, so this is a press abandoned halfway.
    bench.move(kX - 20, kY + 20);
    EXPECT_EQ(bench.probe().frame, c.phone ? 2 : 0) << "leaving: frame 0 on desktop only";
  }
}

TEST(PressableWidget, IsHitOverTheShippedArtAndNotBeyondIt) {
  WidgetBench bench;
  const engine::Sprite& art = *bench.game().sprite(kArt);
  struct Case {
    double x, y;
    bool hit;
  };
  // The last pixel inside each far edge counts and the next does not: with a width of 200, x = 299
  // would hit and x = 300 miss. This holds while the art's origin is its top left corner, as the
  // hit at (kX, kY) and the miss at kX - 1 require.
  for (const Case c : {Case{kX, kY, true}, Case{kX + art.width - 1, kY + art.height - 1, true},
                       Case{kX + art.width, kY + 10, false}, Case{kX + 10, kY + art.height, false},
                       Case{kX - 1, kY + 10, false}}) {
    WidgetBench one;
    one.down(c.x, c.y);
    one.up(c.x, c.y);
    EXPECT_EQ(one.probe().actions, c.hit ? 1 : 0) << c.x << "," << c.y;
  }
}

}  // namespace
