// The main menu as a player meets it, on the shipped art: the level choice and its locks, the
// campaigns keeping their own choice, the level grid, "Start Game" handing the choice to the
// battle, the camera between panes, the options' toggles, and short or missing level files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ironmire_game.hpp"
#include "battlefield/level_file.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/headless/headless_platform.hpp"
#include "engine/backend/sdl/sdl_renderer.hpp"
#include "engine/core/key_map.hpp"
#include "engine/io/ini.hpp"
#include "shell/ironmire.hpp"
#include "support/full_campaigns.hpp"
#include "support/layout_probe.hpp"
#include "support/shipped_sprites.hpp"
#include "support/temp_dir.hpp"
#include "ui/keys_pane.hpp"
#include "ui/main_menu.hpp"
#include "ui/menu_widgets.hpp"
#include "units/unit_catalogue.hpp"

namespace {

namespace fs = std::filesystem;
using namespace ironmire;
using testing_support::TempDir;

// Loaded on the first call and kept for the whole test program, so the many menus built below
// share one bank instead of rasterising the art again. The message reads errors.front() only when
// the check fails, that is when the list has an entry.
engine::SpriteBank& shippedSprites() {
  static engine::SpriteBank bank = [] {
    std::vector<std::string> errors;
    engine::SpriteBank b = testing_support::loadShippedSprites(errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return b;
  }();
  return bank;
}

fs::path shippedMaps() {
  return fs::path(IRONMIRE_SOURCE_DIR) / "data/maps.json";
}

struct MenuSetup {
  std::string settings;             // ironmire.ini
  std::optional<std::string> maps;  // a level file of its own; none: the shipped one
  bool missingMaps = false;         // no level file at all
  int viewW = 1280, viewH = 720;
  bool phone = false;
  int viewScale = -1;  // config.ini's view scale (0 "auto", 1 "1:1"); below 0 none written
  // Campaigns of the player's own: file names in levels/ of the save folder and their text,
  // and links there (name, target).
  std::vector<std::pair<std::string, std::string>> ownLevels = {};
  std::vector<std::pair<std::string, fs::path>> ownLinks = {};
};

// The game from its start, on the menu.
class MenuRun {
 public:
  explicit MenuRun(const MenuSetup& setup = {}) : window_(setup.viewW, setup.viewH, setup.phone) {
    if (!setup.settings.empty()) dir_.write("ironmire.ini", setup.settings);
    if (setup.viewScale >= 0)
      dir_.write("config.ini", "[resolution]\nviewScale=" + std::to_string(setup.viewScale) + "\n");
    if (!setup.ownLevels.empty()) fs::create_directories(dir_.path() / "levels");
    for (const auto& [name, text] : setup.ownLevels) dir_.write("levels/" + name, text);
    for (const auto& [name, target] : setup.ownLinks)
      fs::create_symlink(target, dir_.path() / "levels" / name);
    Folders folders = defaultFolders(dir_.path(), dir_.path());
    folders.aiTypes = fs::path(IRONMIRE_SOURCE_DIR) / "data/ai_types.json";
    if (setup.missingMaps)
      folders.maps = dir_.path() / "maps.json";
    else
      folders.maps = setup.maps ? dir_.write("maps.json", *setup.maps) : shippedMaps();
    game_ = std::make_unique<IronmireGame>(engine::Services{window_, audio_, shippedSprites()},
                                           folders);
    game_->forceView(setup.viewW, setup.viewH);
    game_->start();
  }
  ~MenuRun() { game_.reset(); }

  Ironmire& game() { return *game_; }
  engine::HeadlessAudio& audio() { return audio_; }
  const fs::path& dir() const { return dir_.path(); }
  // Looked up in the current scene on each call, because a scene change replaces the controller.
  // Call it only while the main menu is showing: after a successful "Start Game" there is none to
  // find.
  MainMenuController& menu() {
    auto* m = dynamic_cast<MainMenuController*>(game_->scene().first(MainMenuController::kType));
    EXPECT_NE(m, nullptr);
    return *m;
  }

  template <class W>
  std::vector<W*> widgets() {
    std::vector<W*> out;
    for (const auto& id : menu().widgets())
      if (auto* w = dynamic_cast<W*>(game_->scene().findEvenInactive(id))) out.push_back(w);
    return out;
  }
  RadioButtonSquare* option(const std::string& purpose, int kind) {  // 0 difficulty, 1 tab, 2 level
    for (auto* o : widgets<RadioButtonSquare>()) {
      const int k = o->tab ? 1 : o->levelButton ? 2 : 0;
      if (k == kind && o->purpose == purpose && (kind == 0 || o->active())) return o;
    }
    return nullptr;
  }
  std::vector<RadioButtonSquare*> shownLevels() {
    std::vector<RadioButtonSquare*> out;
    for (auto* o : widgets<RadioButtonSquare>())
      if (o->levelButton && o->active()) out.push_back(o);
    return out;
  }
  template <class W>
  W* byPurpose(const std::string& purpose) {
    for (auto* w : widgets<W>())
      if (w->purpose == purpose && w->active()) return w;
    return nullptr;
  }

  // Slides the camera to the widget's pane, then clicks its middle as the pointer would.
  void click(engine::Instance* w) {
    // A fatal check in a helper leaves only the helper: the calling test records the failure and
    // runs on.
    ASSERT_NE(w, nullptr);
    MainMenuController& m = menu();
    engine::Scene& s = game_->scene();
    // Aims 40 px left of the widget, held within the scene: a widget at x = 20 gives 0 instead of
    // -20, and one near the right end gives the last full view.
    m.destX = std::clamp(w->x - 40, 0.0, s.width - s.view.width);
    // The panes lie in two rows, each one view high, so the target is either the top or exactly
    // one view down.
    m.destY = w->y >= s.view.height ? s.view.height : 0;
    // At 80 px a step on each axis, 60 steps cover up to 4800 px.
    for (int i = 0; i < 60; ++i) game_->step();
    const engine::Rect box = w->bounds();
    engine::Input& in = game_->input();
    // The pointer works in view coordinates while bounds() is in scene coordinates, so the
    // camera's position is subtracted. It has to be read after the slide, or the click would land
    // elsewhere.
    in.pointerMove((box.left + box.right) / 2 - s.view.x, (box.top + box.bottom) / 2 - s.view.y);
    // Press and release both arrive before the single step that handles them, as a quick click
    // within one frame.
    in.buttonDown(engine::MouseButton::Left);
    in.buttonUp(engine::MouseButton::Left);
    game_->step();
  }
  // Counts from the start of the game, so a test compares the number before and after an action.
  int clicks() const {
    const auto& p = audio_.played();
    return static_cast<int>(std::count(p.begin(), p.end(), "click"));
  }

 private:
  // Members are destroyed in reverse order, so game_ stays last, after the window and audio that
  // it is built on.
  TempDir dir_;
  engine::HeadlessWindow window_;
  engine::HeadlessAudio audio_;
  std::unique_ptr<IronmireGame> game_;
};

// The lock flags of the shown levels in order, 1 for locked; {0, 1, 1} means that only the first
// of three is open.
std::vector<int> lockedOf(MenuRun& run) {
  std::vector<int> out;
  for (auto* o : run.shownLevels()) out.push_back(o->locked);
  return out;
}

// The shipped campaigns' 25 level buttons with the first `open` of them open.
std::vector<int> openUpTo(int open) {
  std::vector<int> locked(25, 1);
  std::fill(locked.begin(), locked.begin() + open, 0);
  return locked;
}

// The window makes the opening view's art while it opens: the menu's first frame must need no
// other, or it waits for it.
TEST(MenuOpening, TheFirstFrameDrawsTheOpeningArtAndNoOther) {
  MenuRun run;
  run.game().step();
  const engine::SpriteBank& bank = shippedSprites();
  for (const engine::Sprite* s : bank.sprites()) bank.releasePixels(*s);
  std::vector<const engine::Sprite*> opening;
  for (std::string_view name : kMenuOpeningSprites) opening.push_back(bank.find(name));
  bank.prepare(opening);
  auto r = engine::SdlRenderer::offscreen(1280, 720, bank, nullptr);
  ASSERT_TRUE(r);
  int passes = 0;
  r->drawFrame([&](engine::Renderer& to) {
    ++passes;
    run.game().draw(to);
  });
  EXPECT_EQ(passes, 1) << "nothing beyond the opening art was asked for";
  for (const engine::Sprite* s : bank.sprites()) {
    const bool listed = std::find(opening.begin(), opening.end(), s) != opening.end();
    EXPECT_EQ(bank.hasPixels(*s), listed) << s->name;
  }
}

TEST(MenuLevels, AFirstRunOpensOnlyLevelOneEverywhereAndStartsTheFirstLevelOnNormal) {
  MenuRun run;
  ASSERT_EQ(run.game().scene().name(), kSceneMainMenu);
  for (int c = 0; c < 5; ++c) {
    run.click(run.option(std::to_string(c), 1));
    EXPECT_EQ(run.menu().selectedCampaign(), c);
    EXPECT_EQ(lockedOf(run), openUpTo(1)) << "campaign " << c;
  }
  run.click(run.option("0", 1));
  run.click(run.byPurpose<MenuButtonLarge>("startGame"));
  ASSERT_EQ(run.game().scene().name(), kSceneBattle);
  const GameState& st = run.game().state();
  EXPECT_EQ(st.Campaign, 0);
  EXPECT_EQ(st.Map, 0);
  EXPECT_EQ(st.Difficulty, 1);
  EXPECT_EQ(st.DifName, "Normal");
}

TEST(MenuLevels, StartGameHandsTheChoiceToTheBattleAndItsHudShowsTheDifficulty) {
  MenuRun run({"[unlock]\n2=4\n"});
  run.click(run.option("hard", 0));
  run.click(run.option("2", 1));
  EXPECT_EQ(lockedOf(run), openUpTo(5)) << "won level 3 opens level 4";
  run.click(run.option("3", 2));
  run.click(run.byPurpose<MenuButtonLarge>("startGame"));
  ASSERT_EQ(run.game().scene().name(), kSceneBattle);
  const GameState& st = run.game().state();
  EXPECT_EQ(st.Campaign, 2);
  EXPECT_EQ(st.Map, 3);
  EXPECT_EQ(st.Difficulty, 2);
  EXPECT_EQ(st.DifName, "Hard");

  run.game().step();
  engine::RecordingRenderer r;
  run.game().draw(r);
  const auto& texts = r.texts();
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const auto& t) {
    return t.text.size() > 6 && t.text.substr(t.text.size() - 6) == "  Hard";
  })) << "the HUD's level line names the difficulty";
}

TEST(MenuLevels, EachCampaignKeepsItsOwnChosenLevel) {
  // Progress 4 opens all five levels of both campaigns, so no lock gets in the way of the choices.
  MenuRun run({"[unlock]\n0=4\n1=4\n"});
  run.click(run.option("3", 2));
  run.click(run.option("1", 1));
  EXPECT_EQ(run.menu().chosenLevel(1), 0) << "a campaign starts on its first level";
  run.click(run.option("2", 2));
  run.click(run.option("0", 1));
  EXPECT_EQ(run.menu().chosenLevel(0), 3);
  EXPECT_EQ(run.menu().chosenLevel(1), 2);
  // With campaign 0 selected again, option() finds that campaign's button "3", not the one of
  // campaign 1; its flag and its drawn frame must agree.
  EXPECT_EQ(run.option("3", 2)->selected, 1);
  EXPECT_EQ(run.option("3", 2)->frame, 1);
}

TEST(MenuLevels, ALockedLevelCannotBeChosenAndStartGameRefusesALockedChoice) {
  MenuRun run({"[unlock]\n0=1\n"});
  EXPECT_EQ(lockedOf(run), openUpTo(2));
  const int before = run.clicks();
  run.click(run.option("2", 2));
  EXPECT_EQ(run.clicks(), before + 1) << "a locked level still clicks";
  EXPECT_EQ(run.menu().chosenLevel(0), 0);
  EXPECT_EQ(run.option("2", 2)->selected, 0);

  // A choice that is locked (the progress it was made under is gone) does not start.
  auto* set =
      dynamic_cast<RadioButton*>(run.game().scene().findEvenInactive(run.menu().campaignList[0]));
  ASSERT_NE(set, nullptr);
  set->state = "4";
  run.click(run.byPurpose<MenuButtonLarge>("startGame"));
  EXPECT_EQ(run.game().scene().name(), kSceneMainMenu);
  EXPECT_EQ(run.menu().notice(), "") << "refused silently";
}

TEST(MenuLevels, TheEighthLevelButtonStartsASecondRow) {
  std::string campaign = "[";
  // Nine levels: seven fill the first row and two go into the second, enough to check both the
  // wrap and the next column.
  for (int j = 0; j < 9; ++j)
    campaign += std::string(j ? "," : "") + R"({"name": "l", "width": 40, "trenches": []})";
  campaign += "]";
  MenuRun run({"", R"({"default": [)" + campaign + "]}"});
  const auto levels = run.shownLevels();
  ASSERT_EQ(levels.size(), 9u);
  const double w = levels[0]->sprite->width, h = levels[0]->sprite->height;
  // Neighbours are 1.15 button sizes apart. With the 48 px art that is 55.2 px, so index 6 ends
  // the first row 331.2 px from its start and index 7 returns to the first column, 55.2 px lower.
  EXPECT_DOUBLE_EQ(levels[6]->x, levels[0]->x + 6 * 1.15 * w);
  EXPECT_DOUBLE_EQ(levels[6]->y, levels[0]->y);
  EXPECT_DOUBLE_EQ(levels[7]->x, levels[0]->x);
  EXPECT_DOUBLE_EQ(levels[7]->y, levels[0]->y + 1.15 * h);
  EXPECT_DOUBLE_EQ(levels[8]->x, levels[1]->x);
}

TEST(MenuLevels, ShortOrMissingLevelFilesShowTheCampaignsThatExistAndStartGameSaysWhy) {
  struct Case {
    const char* what;
    std::optional<std::string> maps;
    bool missing;
    int tabs;
    int campaign;  // the tab pressed before "Start Game"
    int levels;    // shown for it
  };
  const Case cases[] = {
      {"no file", std::nullopt, true, 0, -1, 0},
      {"two campaigns, the second empty",
       R"({"default": [[{"name": "a", "width": 40, "trenches": []}], []]})", false, 2, 1, 0},
      {"not JSON", "{[", false, 0, -1, 0},
  };
  for (const Case& c : cases) {
    MenuRun run({"", c.maps, c.missing});
    ASSERT_EQ(run.game().scene().name(), kSceneMainMenu) << c.what;
    int tabs = 0;
    // Adds the flag as 0 or 1, which counts the tabs among all radio squares.
    for (auto* o : run.widgets<RadioButtonSquare>()) tabs += o->tab;
    EXPECT_EQ(tabs, c.tabs) << c.what;
    // -1 stands for a case without any tab to press.
    if (c.campaign >= 0) run.click(run.option(std::to_string(c.campaign), 1));
    EXPECT_EQ(static_cast<int>(run.shownLevels().size()), c.levels) << c.what;
    run.click(run.byPurpose<MenuButtonLarge>("startGame"));
    EXPECT_EQ(run.game().scene().name(), kSceneMainMenu) << c.what;
    // Unlike a locked choice, which is refused without a word, a missing level must leave a notice
    // for the player.
    EXPECT_FALSE(run.menu().notice().empty()) << c.what;
  }
}

TEST(MenuCamera, LandsOnAnEightyPixelRemainderAndMovesBothAxesAtOnce) {
  MenuRun run;
  MainMenuController& m = run.menu();
  engine::View& v = run.game().scene().view;
  const double startX = v.x;
  // The start is the centre pane: half the scene less half of the 1280 px view.
  ASSERT_DOUBLE_EQ(startX, run.game().scene().width / 2 - 640);

  struct Case {
    double dx;
    std::vector<double> path;  // the view's x after each step
  };
  // A step moves at most 80 px: 80 lands in one, 81 takes 80 and then the last 1, -160 takes two,
  // and 79.5 lands at once without overshooting.
  for (const Case& c :
       {Case{80, {80}}, Case{81, {80, 81}}, Case{-160, {-80, -160}}, Case{79.5, {79.5}}}) {
    v.x = m.destX = startX;
    m.destX = startX + c.dx;
    for (double at : c.path) {
      // Calls the camera alone, without a game step, so that nothing else can change the target
      // between two checks.
      m.menu_camera();
      EXPECT_DOUBLE_EQ(v.x, startX + at) << c.dx;
    }
    m.menu_camera();
    EXPECT_DOUBLE_EQ(v.x, startX + c.dx) << c.dx << ": at rest";
  }

  // Enter: to the score pane under the Missions pane; the 720-px drop ends in exactly 9 steps,
  // while the longer slide to the left goes on.
  v.x = m.destX = startX;
  v.y = m.destY = 0;
  run.game().input().keyDown(engine::Key::Enter);
  run.game().input().keyUp(engine::Key::Enter);
  // 720 / 80 = 9 steps for the drop; in the same steps x has moved 9 * 80 = 720 px to the left.
  for (int i = 1; i <= 9; ++i) run.game().step();
  EXPECT_DOUBLE_EQ(v.y, 720);
  EXPECT_DOUBLE_EQ(v.x, startX - 9 * 80);
  // 17 steps in all, enough for 1360 px sideways; y must hold at 720 meanwhile.
  for (int i = 0; i < 8; ++i) run.game().step();
  EXPECT_DOUBLE_EQ(v.x, 0);
  EXPECT_DOUBLE_EQ(v.y, 720);
}

TEST(MenuPanes, TheScreenMapSendsTheCameraWhereEachButtonSays) {
  MenuRun run;
  engine::Scene& s = run.game().scene();
  const double S = s.width, w = 1280, h = 720;
  struct Case {
    const char* purpose;
    double x, y;
  };
  for (const Case& c :
       {Case{"newGame", 0, 0}, Case{"about", S - w, 0}, Case{"options", S / 2 - w / 2, h},
        Case{"back", S / 2 - w / 2, 0}, Case{"backToNewgame", 0, 0}, Case{"keys", S - w, h},
        Case{"keysBack", S / 2 - w / 2, h}}) {
    run.menu().press(c.purpose);
    EXPECT_DOUBLE_EQ(run.menu().destX, c.x) << c.purpose;
    EXPECT_DOUBLE_EQ(run.menu().destY, c.y) << c.purpose;
  }
  run.click(run.byPurpose<MenuButtonLarge>("quitGame"));
  EXPECT_TRUE(run.game().ended());
}

// Escape pauses a battle, but on the menu it keeps its meaning: from any pane, the game ends.
TEST(MenuPanes, EscapeOnAnyPaneEndsTheGame) {
  for (const char* pane : {"newGame", "about", "options"}) {
    MenuRun run;
    run.menu().press(pane);
    for (int i = 0; i < 30; ++i) run.game().step();
    ASSERT_FALSE(run.game().ended()) << pane;
    run.game().input().keyDown(engine::Key::Escape);
    run.game().input().keyUp(engine::Key::Escape);
    run.game().step();
    EXPECT_TRUE(run.game().ended()) << pane;
  }
}

// The Keys pane: a row's press waits for the next key, which takes the binding at once and is
// kept in ironmire.ini; a key another binding holds is refused with the pane saying which;
// Escape keeps the old key without leaving the game; "Reset Keys" brings the first ones back.
TEST(MenuKeys, ARowTakesTheNextKeyAndRefusesOneBoundElsewhere) {
  MenuRun run;
  engine::Input& in = run.game().input();
  const engine::KeyMap& keys = in.keyMap();
  auto row = [&](engine::Key k) -> KeyRow* {
    for (auto* r : run.widgets<KeyRow>())
      if (r->key == k) return r;
    return nullptr;
  };
  auto type = [&](const char* name) {
    in.keyboardDown(name);
    in.keyboardUp(name);
    run.game().step();
  };
  run.click(row(engine::Key::W));
  EXPECT_EQ(run.menu().keyWaitedFor(), engine::Key::W);
  EXPECT_EQ(run.menu().keysNotice(), "Press the new key for Advance; Escape keeps the old one.");
  type("Q");
  EXPECT_EQ(keys.find("Q"), engine::Key::W);
  EXPECT_EQ(keys.find("W"), engine::Key::None);
  EXPECT_EQ(engine::IniFile::open(run.dir() / "ironmire.ini").readText("keys", "advance"), "Q");

  run.click(row(engine::Key::S));
  type("Q");
  EXPECT_EQ(run.menu().keysNotice(), "Q is already bound to Advance.");
  EXPECT_EQ(keys.find("S"), engine::Key::S) << "the refused binding changed nothing";

  run.click(row(engine::Key::S));
  in.keyboardDown("Escape");  // held over a few steps, as a hand presses it
  for (int i = 0; i < 3; ++i) run.game().step();
  in.keyboardUp("Escape");
  run.game().step();
  run.game().step();
  EXPECT_FALSE(run.game().ended()) << "the Escape that ends a wait leaves nothing";
  EXPECT_EQ(run.menu().keyWaitedFor(), engine::Key::None);
  EXPECT_EQ(keys.find("S"), engine::Key::S);

  run.click(run.byPurpose<MenuButtonLarge>("resetKeys"));
  EXPECT_EQ(keys.find("W"), engine::Key::W);
  EXPECT_EQ(keys.find("Q"), engine::Key::None);
}

TEST(MenuOptions, TogglesFollowTheirFlagsAndWriteTheirSettingsAtOnce) {
  MenuRun run({"[settings]\naudioLevel=0\n"});
  auto* sfx = run.byPurpose<BtnToggleWithText>("sfx");
  ASSERT_NE(sfx, nullptr);
  EXPECT_FALSE(sfx->on()) << "sound switched off before the start shows off";
  EXPECT_DOUBLE_EQ(run.audio().masterVolume(), 0.0);
  struct Case {
    const char* purpose;
    const char* key;  // written at once; none for full screen
  };
  for (const Case& c : {Case{"sfx", "audioLevel"}, Case{"music", "musicOn"},
                        Case{"lighting", "lighting"}, Case{"fullscreenOption", nullptr}}) {
    auto* t = run.byPurpose<BtnToggleWithText>(c.purpose);
    ASSERT_NE(t, nullptr) << c.purpose;
    // The starting state differs between toggles, so each is compared with its own earlier state
    // and not with a fixed one.
    const bool was = t->on();
    run.click(t);
    EXPECT_NE(t->on(), was) << c.purpose;
    // -1 is the value for a key that is not in the file, which tells "not written" from a stored
    // 0. Full screen is expected to give -1 after its click.
    const double stored = engine::IniFile::open(run.dir() / "ironmire.ini")
                              .readReal("settings", c.key ? c.key : "fullscreen", -1);
    EXPECT_EQ(stored, c.key ? (t->on() ? 1 : 0) : -1) << c.purpose;
  }
  // Sound began off and was pressed once in the loop, so it is on and the volume is back.
  EXPECT_DOUBLE_EQ(run.audio().masterVolume(), 1.0);
}

// Every shown control lies whole inside the view on its pane and overlaps no other, on the
// desktop sizes and on a phone whose display is under 600 px high (the view then is shorter
// than a pane's panel).
TEST(MenuPanes, EveryControlFitsItsPaneWithoutOverlapAtEachViewSize) {
  struct Case {
    int w, h;
    bool phone;
  };
  for (const Case& c : {Case{800, 600, false}, Case{1366, 768, false}, Case{1920, 1080, false},
                        Case{800, 480, true}, Case{1280, 720, true}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.phone ? " phone" : ""));
    MenuRun run({"", std::nullopt, false, c.w, c.h, c.phone});
    const engine::Scene& s = run.game().scene();
    const double w = s.view.width, h = s.view.height, S = s.width;
    const std::vector<engine::Rect> panes = {
        {0, 0, w, h},     {S / 2 - w / 2, 0, S / 2 + w / 2, h},
        {S - w, 0, S, h}, {S / 2 - w / 2, h, S / 2 + w / 2, 2 * h},
        {0, h, w, 2 * h}, {S - w, h, S, 2 * h}};
    std::vector<std::pair<std::string, engine::Rect>> shown;
    for (auto* wdg : run.widgets<engine::Instance>())
      if (wdg->active()) shown.emplace_back(std::string(wdg->type().name()), wdg->bounds());
    ASSERT_FALSE(shown.empty());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      const engine::Rect& b = shown[i].second;
      const bool inAPane = std::any_of(panes.begin(), panes.end(), [&](const engine::Rect& p) {
        return b.left >= p.left && b.right <= p.right && b.top >= p.top && b.bottom <= p.bottom;
      });
      EXPECT_TRUE(inAPane) << shown[i].first << " at " << b.left << "," << b.top;
      for (std::size_t j = 0; j < i; ++j) {
        const engine::Rect& o = shown[j].second;
        const bool overlap =
            b.left < o.right && o.left < b.right && b.top < o.bottom && o.top < b.bottom;
        EXPECT_FALSE(overlap) << shown[i].first << " at " << b.left << "," << b.top << " and "
                              << shown[j].first << " at " << o.left << "," << o.top;
      }
    }
  }
}

// The plate of a pane as drawn: the panel's box less its frame and the shadow the frame casts,
// which panel.svg draws 24 px deep (the brass line to 18.2 px, the shadow at 22 px); a view
// shorter than the panel squeezes it, frame and all.
engine::Rect plateOf(const engine::Rect& panel) {
  constexpr double kFramePx = 24, kArtW = 680, kArtH = 544;
  const double xs = (panel.right - panel.left) / kArtW, ys = (panel.bottom - panel.top) / kArtH;
  return {panel.left + kFramePx * xs, panel.top + kFramePx * ys, panel.right - kFramePx * xs,
          panel.bottom - kFramePx * ys};
}

// The panel drawn round a point of the scene.
std::optional<engine::Rect> panelAround(const testing_support::LayoutProbe& probe, double x,
                                        double y) {
  for (const auto& p : probe.spritesNamed("spr_menu_panel"))
    if (x >= p.box.left && x < p.box.right && y >= p.box.top && y < p.box.bottom) return p.box;
  return std::nullopt;
}

// A text a player reads on a pane keeps clear of the pane's frame, on every size a player can
// choose and on phones: the Options labels, the score lines (the first of them under the
// frame's top), the About credits; and a credit that wraps never leaves its last word alone.
TEST(MenuPanes, TextsStayOnTheirPlateClearOfTheFrameAtEverySupportedSize) {
  constexpr double kGapPx = 4;  // at least this between a text's box and the frame
  for (const testing_support::ScreenSize& size : testing_support::supportedScreens(false)) {
    SCOPED_TRACE(size.name());
    MenuRun run({"", std::nullopt, false, size.w, size.h, size.phone, size.viewScale});
    testing_support::LayoutProbe probe;
    ASSERT_EQ(probe.error(), "");
    const auto drawPane = [&](const char* purpose) {
      run.menu().press(purpose);
      for (int i = 0; i < 60; ++i) run.game().step();
      probe.beginFrame(engine::colors::kBlack);
      run.game().draw(probe);
    };
    const auto onPlate = [&](const testing_support::LayoutProbe::TextBox& t) {
      const double cx = (t.box.left + t.box.right) / 2, cy = (t.box.top + t.box.bottom) / 2;
      const auto panel = panelAround(probe, cx, cy);
      ASSERT_TRUE(panel) << "'" << t.text << "' on no pane";
      const engine::Rect room = testing_support::inset(plateOf(*panel), kGapPx);
      EXPECT_TRUE(testing_support::inside(t.box, room))
          << "'" << t.text << "' at " << t.box.left << "," << t.box.top << " to " << t.box.right
          << "," << t.box.bottom << "; room " << room.left << "," << room.top << " to "
          << room.right << "," << room.bottom;
    };

    if (!size.phone) {
      drawPane("options");
      int labels = 0;
      for (const char* label :
           {"Sound: ", "Music: ", "Lighting: ", "Fullscreen: ", "Resolution", "View scale"})
        for (const auto& t : probe.textsSaying(label)) onPlate(t), ++labels;
      EXPECT_EQ(labels, 6);
    }

    drawPane("backToNewgame");  // the Missions pane, with the score pane under it in view
    run.game().input().keyDown(engine::Key::Enter);
    run.game().input().keyUp(engine::Key::Enter);
    drawPane("none");
    int scoreLines = 0;
    for (const auto& t : probe.texts())
      if (t.text.size() > 4 && t.text.substr(t.text.size() - 4) == " won") onPlate(t), ++scoreLines;
    EXPECT_EQ(scoreLines, 5);

    drawPane("about");
    for (const char* credit :
         {"Ironmire, by the Ironmire studio", "Produced and programmed by the Ironmire team",
          "Sound and music synthesised by the game from its own recipes",
          "Graphics drawn for Ironmire as vector art"}) {
      const auto drawn = probe.textsSaying(credit);
      ASSERT_EQ(drawn.size(), 1u) << credit;
      onPlate(drawn[0]);
      const auto& lines = drawn[0].lines;
      if (lines.size() > 1) {
        EXPECT_NE(lines.back().find(' '), std::string::npos)
            << "'" << lines.back() << "' stands alone under '" << lines.front() << "'";
      }
    }
  }
}

// The texts drawn in a frame, by what they say.
std::vector<std::string> textsOf(MenuRun& run) {
  engine::RecordingRenderer r;
  run.game().draw(r);
  std::vector<std::string> out;
  for (const auto& t : r.texts()) out.push_back(t.text);
  return out;
}
bool says(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Before a level starts the pane says what it is: the chosen level's name and line, then the
// level under the pointer's (its record, the kinds it admits), and a locked level's lock.
TEST(MissionsPane, TellsOfTheChosenLevelAndOfTheOneUnderThePointer) {
  MenuRun run({"[unlock]\n0=2\n[records]\n0.1.seconds=305\n0.1.kills=40\n0.1.deaths=9\n"});
  const auto doc = engine::loadJsonFile(shippedMaps());
  ASSERT_TRUE(doc.value);
  const auto level = [&](int l) {
    const LevelLoad load = levelFromDocument(*doc.value, "maps.json", 0, l);
    EXPECT_TRUE(load.level);
    return load.level.value_or(LevelData{});
  };
  const LevelData first = level(0), second = level(1);
  run.click(run.option("0", 1));  // the camera on the Missions pane
  auto texts = textsOf(run);
  EXPECT_TRUE(says(texts, "Level 1: " + first.name));
  EXPECT_TRUE(says(texts, summarise_level(first, 0, run.game().input().keyMap()).about));
  EXPECT_FALSE(summarise_level(first, 0, run.game().input().keyMap()).about.empty())
      << "every shipped level has a line";
  EXPECT_TRUE(says(texts, "Won")) << "won before records were kept";

  const auto hover = [&](RadioButtonSquare* o) {
    ASSERT_NE(o, nullptr);
    const engine::Rect b = o->bounds();
    const engine::Scene& s = run.game().scene();
    run.game().input().pointerMove((b.left + b.right) / 2 - s.view.x,
                                   (b.top + b.bottom) / 2 - s.view.y);
    run.game().step();
  };
  hover(run.option("1", 2));
  EXPECT_EQ(run.menu().describedLevel(), 1);
  texts = textsOf(run);
  EXPECT_TRUE(says(texts, "Level 2: " + second.name));
  EXPECT_TRUE(says(texts, "Best 5:05, 40 kills"));
  const LevelSummary summary = summarise_level(second, 0, run.game().input().keyMap());
  EXPECT_TRUE(says(texts, summary.about));
  EXPECT_EQ(summary.about.find('#'), std::string::npos);
  testing_support::LayoutProbe probe;
  ASSERT_EQ(probe.error(), "");
  run.game().draw(probe);
  for (const UnitRow& row : kUnitCatalogue) {
    const bool drawn = !probe.spritesNamed(row.picture).empty();
    const bool admitted = std::find(summary.kinds.begin(), summary.kinds.end(),
                                    std::string(row.picture)) != summary.kinds.end();
    EXPECT_EQ(drawn, admitted) << row.unit;
  }
  ASSERT_FALSE(summary.kinds.empty());
  EXPECT_EQ(summary.kinds.front(), "spr_pic_soldier") << "every level admits soldiers, first";
  EXPECT_EQ(std::count(summary.kinds.begin(), summary.kinds.end(), "spr_pic_sniper"),
            second.allowSniper)
      << "snipers by the level's flag";

  hover(run.option("3", 2));
  EXPECT_TRUE(says(textsOf(run), "Locked: win level 3 first"));
}

// Twenty-five levels a campaign, made of the shipped ones, and three campaigns of one's own: on
// every size a player can meet the grid, the tabs with their arrows and the buttons stand inside
// the Missions pane's plate without overlap, and what the pane says of a level stays in its
// room, clear of every control.
TEST(MissionsPane, AFullCampaignFitsEveryViewClearOfTheControls) {
  const std::string full = testing_support::fullCampaignsFromShipped().dump();
  for (const testing_support::ScreenSize& size : testing_support::supportedScreens(false)) {
    SCOPED_TRACE(size.name());
    const std::string own = R"({"default": [[{"name": "Own", "width": 40, "trenches": [14]}]]})";
    MenuRun run({"[unlock]\n0=30\n",
                 full,
                 false,
                 size.w,
                 size.h,
                 size.phone,
                 size.viewScale,
                 {{"a.json", own}, {"b.json", own}, {"c.json", own}}});
    run.click(run.option("0", 1));
    testing_support::LayoutProbe probe;
    ASSERT_EQ(probe.error(), "");
    probe.beginFrame(engine::colors::kBlack);
    run.game().draw(probe);
    const auto panel =
        panelAround(probe, run.game().scene().view.width / 2, run.game().scene().view.height / 2);
    ASSERT_TRUE(panel);
    const engine::Rect plate = plateOf(*panel);
    std::vector<engine::Rect> controls;
    for (auto* w : run.widgets<engine::Instance>())
      if (w->active() && w->bounds().right <= run.game().scene().view.width &&
          w->bounds().bottom <= run.game().scene().view.height)
        controls.push_back(w->bounds());
    ASSERT_GE(run.shownLevels().size(), 25u);
    ASSERT_NE(run.byPurpose<MenuArrow>("down"), nullptr) << "eight tabs never fit one column";
    for (auto* w : run.widgets<engine::Instance>()) {
      const auto* square = dynamic_cast<RadioButtonSquare*>(w);
      const bool tabOrArrow = dynamic_cast<MenuArrow*>(w) || (square && square->tab);
      if (w->active() && tabOrArrow) {
        EXPECT_TRUE(testing_support::inside(w->bounds(), plate)) << w->type().name();
      }
    }
    for (auto* o : run.shownLevels())
      EXPECT_TRUE(testing_support::inside(o->bounds(), plate)) << "level " << o->text;
    for (std::size_t i = 0; i < controls.size(); ++i)
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_FALSE(testing_support::meet(controls[i], controls[j]))
            << controls[i].left << "," << controls[i].top << " meets " << controls[j].left << ","
            << controls[j].top;
    const engine::Rect box = run.menu().infoBox();
    EXPECT_GE(box.bottom - box.top, 60);
    EXPECT_TRUE(testing_support::inside(box, plate));
    for (const engine::Rect& c : controls) EXPECT_FALSE(testing_support::meet(box, c));
    int told = 0;
    for (const auto& t : probe.texts()) {
      const double cx = (t.box.left + t.box.right) / 2, cy = (t.box.top + t.box.bottom) / 2;
      if (cx < box.left || cx > box.right || cy < box.top || cy > box.bottom) continue;
      ++told;
      EXPECT_TRUE(testing_support::inside(t.box, box)) << "'" << t.text << "'";
    }
    EXPECT_GE(told, 2) << "at least the name and the record";
  }
}

// The level files in levels/ of the save folder follow the shipped campaigns, in the order of
// their names: one with a fault says it and cannot start, a link is not followed, a good one
// opens by its own progress and starts its battle from its own file.
TEST(MissionsPane, CampaignsOfOnesOwnFollowTheShippedOnes) {
  const std::string good =
      R"({"default": [[{"name": "Mill", "width": 40, "trenches": [14]},
                       {"name": "Hollow Hill", "width": 40, "trenches": [14]}]]})";
  testing_support::TempDir elsewhere;
  const fs::path outside = elsewhere.write("outside.json", good);
  MenuRun run(
      {"[ownUnlock]\nb-good%2ejson=1\n",
       std::nullopt,
       false,
       1280,
       720,
       false,
       -1,
       {{"b-good.json", good},
        {"a-broken.json", R"({"default": [[{"name": "N", "width": 12, "trenches": [4]}]]})"}},
       {{"c-link.json", outside}}});
  const auto& campaigns = run.menu().campaigns();
  ASSERT_EQ(campaigns.size(), 8u);
  EXPECT_EQ(campaigns[5].title, "a-broken");
  EXPECT_EQ(campaigns[5].fault.rfind("a-broken.json: campaign 0, level 0: \"width\"", 0), 0u)
      << campaigns[5].fault;
  EXPECT_EQ(campaigns[6].title, "b-good");
  EXPECT_EQ(campaigns[6].fault, "");
  EXPECT_EQ(campaigns[7].fault, "c-link.json: is a link: only a file of the folder itself is read");

  // Eight tabs are more than the column holds: the arrows bring the rest in.
  EXPECT_EQ(run.option("6", 1), nullptr) << "not shown yet";
  for (int i = 0; i < 3; ++i) run.click(run.byPurpose<MenuArrow>("down"));
  ASSERT_NE(run.option("6", 1), nullptr);
  EXPECT_EQ(run.option("0", 1), nullptr);

  run.click(run.option("5", 1));
  EXPECT_TRUE(run.shownLevels().empty());
  run.click(run.byPurpose<MenuButtonLarge>("startGame"));
  EXPECT_EQ(run.game().scene().name(), kSceneMainMenu);
  EXPECT_EQ(run.menu().notice(), "This campaign cannot be started: " + campaigns[5].fault);

  run.click(run.option("6", 1));
  EXPECT_EQ(lockedOf(run), (std::vector<int>{0, 0})) << "its own progress opens level 2";
  run.click(run.option("1", 2));
  run.click(run.byPurpose<MenuButtonLarge>("startGame"));
  ASSERT_EQ(run.game().scene().name(), kSceneBattle);
  const GameState& st = run.game().state();
  EXPECT_EQ(st.ownCampaignFile, run.dir() / "levels" / "b-good.json");
  EXPECT_EQ(st.Campaign, kOwnCampaignRules);
  EXPECT_EQ(st.Map, 1);
  run.game().step();
  EXPECT_EQ(st.battleParts->level->levelName, "Hollow Hill");
}

// "Scores" on the main pane opens the score pane, whose "Back" returns there; Enter on the
// Missions pane opens it too, and "Back" then returns to the Missions pane.
TEST(MenuPanes, ScoresOpensTheScorePaneAndBackReturnsWhenceItCame) {
  MenuRun run;
  engine::Scene& s = run.game().scene();
  const double h = s.view.height, mainX = s.width / 2 - s.view.width / 2;
  run.click(run.byPurpose<MenuButtonLarge>("scores"));
  for (int i = 0; i < 60; ++i) run.game().step();
  EXPECT_DOUBLE_EQ(s.view.x, 0);
  EXPECT_DOUBLE_EQ(s.view.y, h);
  run.menu().press("backToNewgame");
  EXPECT_DOUBLE_EQ(run.menu().destX, mainX);
  EXPECT_DOUBLE_EQ(run.menu().destY, 0);

  run.menu().press("newGame");
  for (int i = 0; i < 60; ++i) run.game().step();
  run.game().input().keyDown(engine::Key::Enter);
  run.game().input().keyUp(engine::Key::Enter);
  run.game().step();
  EXPECT_DOUBLE_EQ(run.menu().destY, h);
  run.menu().press("backToNewgame");
  EXPECT_DOUBLE_EQ(run.menu().destX, 0);
}

TEST(MenuPanes, ADesktopHasOptionsAndQuitAndLinksWithoutAServiceAreHidden) {
  MenuRun desktop;
  EXPECT_EQ(desktop.byPurpose<SocialMedia>("facebook"), nullptr);
  EXPECT_EQ(desktop.byPurpose<MenuButtonLarge>("openWebsite"), nullptr);
  EXPECT_NE(desktop.byPurpose<MenuButtonLarge>("options"), nullptr);
  EXPECT_NE(desktop.byPurpose<MenuButtonLarge>("quitGame"), nullptr);
}

}  // namespace

// The score pane reads what wins wrote: per campaign the levels won of its total, then each
// won level's best time with its kills and deaths; a win from before records counts, untimed.
TEST(MenuScore, ThePaneListsEachCampaignsWinsAndTheBestTimes) {
  TempDir dir;
  dir.write("ironmire.ini",
            "[unlock]\n0=2\n[records]\n0.0.seconds=95\n0.0.kills=12\n0.0.deaths=3\n");
  // Campaign 0 has progress 2 of 5, but only its first level has a record, so the second win is
  // counted without a line of its own. 95 seconds read as 1:35. Campaign 1 has no entry and shows
  // 0 of 4.
  const std::vector<std::string> lines = score_lines(load_score(dir.path(), {5, 4}));
  const std::vector<std::string> want = {"The Great War: 2 of 5 won",
                                         "Level 1: 1:35, 12 kills, 3 deaths",
                                         std::string(kCampaignNames[1]) + ": 0 of 4 won"};
  EXPECT_EQ(lines, want);
}

// A player who has won every level has more record lines than one column holds: they go into
// columns inside the panel, clear of "Back", none is dropped, and each column opens with a
// campaign's name so every time is read under its own campaign.
TEST(MenuScore, AFullRecordStaysInsideThePanelAndClearOfBack) {
  std::string ini = "[unlock]\n0=5\n1=5\n2=5\n3=5\n4=5\n[records]\n";
  for (int c = 0; c < 5; ++c)
    for (int l = 0; l < 5; ++l)
      for (const char* field : {"seconds=605", "kills=120", "deaths=95"})
        ini += std::to_string(c) + "." + std::to_string(l) + "." + field + "\n";
  MenuRun run({ini, std::nullopt, false, 800, 600});
  engine::RecordingRenderer r;
  run.game().draw(r);
  std::vector<engine::RecordingRenderer::TextRecord> score;
  for (const auto& t : r.texts())
    if (t.text.find(" deaths") != std::string::npos ||
        (t.text.size() > 4 && t.text.substr(t.text.size() - 4) == " won"))
      score.push_back(t);
  ASSERT_EQ(score.size(), 30u);

  auto* back = run.byPurpose<MenuButtonLarge>("backToNewgame");
  ASSERT_NE(back, nullptr);
  const engine::Rect backBox = back->bounds();
  const double lineH = score[1].y - score[0].y;
  ASSERT_GT(lineH, 0);
  const double charW = 0.55 * lineH * 0.75;  // the headless measure at the size the spacing shows
  const double paneX = run.game().scene().view.width / 2;
  for (std::size_t i = 0; i < score.size(); ++i) {
    const auto& t = score[i];
    const double half = charW * static_cast<double>(t.text.size()) / 2;
    EXPECT_LE(t.y + lineH, backBox.top) << t.text;
    EXPECT_GE(t.x - half, paneX - 340) << t.text;
    EXPECT_LE(t.x + half, paneX + 340) << t.text;
    for (std::size_t j = 0; j < i; ++j) {
      if (score[j].y != t.y) continue;
      EXPECT_GE(std::abs(score[j].x - t.x),
                charW * static_cast<double>(std::max(t.text.size(), score[j].text.size())))
          << "'" << t.text << "' runs into '" << score[j].text << "'";
    }
  }
  for (const auto& t : score) {
    const bool topOfColumn = std::none_of(score.begin(), score.end(),
                                          [&](const auto& o) { return o.x == t.x && o.y < t.y; });
    if (topOfColumn) {
      EXPECT_NE(t.text.find(" won"), std::string::npos) << t.text;
    }
  }
}

// Every level of five full campaigns won: the record is too long to list level by level, so
// each campaign shows its wins and one line of its best times' sum, inside the panel.
TEST(MenuScore, AFullGameWonShowsEachCampaignInTwoLines) {
  std::string ini = "[unlock]\n0=25\n1=25\n2=25\n3=25\n4=25\n[records]\n";
  for (int c = 0; c < 5; ++c)
    for (int l = 0; l < 25; ++l)
      for (const char* field : {"seconds=605", "kills=120", "deaths=95"})
        ini += std::to_string(c) + "." + std::to_string(l) + "." + field + "\n";
  MenuRun run({ini, testing_support::fullCampaignsFromShipped().dump(), false, 800, 600});
  run.game().input().keyDown(engine::Key::Enter);
  run.game().input().keyUp(engine::Key::Enter);
  for (int i = 0; i < 60; ++i) run.game().step();
  testing_support::LayoutProbe probe;
  ASSERT_EQ(probe.error(), "");
  run.game().draw(probe);
  int wins = 0, sums = 0;
  for (const auto& t : probe.texts()) {
    EXPECT_EQ(t.text.find(": 10:05, "), std::string::npos) << "listed: " << t.text;
    if (t.text == "Best times 4:12:05, 3000 kills, 2375 deaths") {
      ++sums;
      const auto panel = panelAround(probe, (t.box.left + t.box.right) / 2, t.box.top);
      ASSERT_TRUE(panel);
      EXPECT_TRUE(testing_support::inside(t.box, plateOf(*panel))) << t.text;
    }
    const std::string won = ": 25 of 25 won";
    if (t.text.size() > won.size() && t.text.substr(t.text.size() - won.size()) == won) ++wins;
  }
  EXPECT_EQ(sums, 5);
  EXPECT_EQ(wins, 5);
}
