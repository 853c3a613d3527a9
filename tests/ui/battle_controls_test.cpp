// The battle's controls: the two spawn-row layouts, swappable groups, locked buttons and their
// tooltip, the pause menu, the end buttons, trench click areas and the edge-scroll panes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "battle/battle_hud.hpp"
#include "battlefield/field_pieces.hpp"
#include "core/control_ids.hpp"
#include "engine/core/key_map.hpp"
#include "support/battle_fixture.hpp"
#include "ui/battle_controls.hpp"
#include "units/infantry.hpp"
#include "units/orders.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

// The same level in all five campaigns; `extra` adds keys to it.
BattleFixture::Options opts(const std::string& extra = "", int campaign = 0, int viewW = 1280) {
  // `extra` is spliced in just before the closing brace, so it must be empty or begin with a
  // comma, as in , "allowElite": 0.
  const std::string level =
      R"({"name": "Q", "width": 80, "treeChance": 0.0001, "trenches": [20, 40])" + extra + "}";
  // Two copies of the level give each campaign the indices 0 and 1: the first has a level to
  // continue to, the second is the campaign's last. The end-of-battle tests rely on that
  // difference. With five campaigns, `campaign` runs from 0 to 4.
  const std::string campaignJson = "[" + level + "," + level + "]";
  BattleFixture::Options o;
  o.mapsJson =
      testing_support::mapsWith("[" + campaignJson + "," + campaignJson + "," + campaignJson + "," +
                                campaignJson + "," + campaignJson + "]");
  o.campaign = campaign;
  o.viewW = viewW;
  o.fieldArt = true;
  return o;
}

// Looks the button up even while it is inactive, since a compact group keeps its unchosen kinds
// inactive. The cast is unchecked, so `id` must belong to a spawn-row button; a null result stays
// null, and callers that may meet one assert on it first.
BtnSpawnUnit* button(BattleFixture& f, engine::InstanceId id) {
  return static_cast<BtnSpawnUnit*>(f.scene().findEvenInactive(id));
}

// Pins both sides of the layout switch: 1248 is 13 times 96 and still gets the wide row, while
// 1247 already gets the compact one. The 11 wide buttons are the nine units plus Hold and Advance.
TEST(SpawnRow, ThirteenButtonWidthsGetTheWideLayoutOnePixelLessTheCompactOne) {
  struct Case {
    int viewW;
    bool compact;
    std::size_t buttons;
  };
  for (const Case c : {Case{1248, false, 11}, Case{1247, true, 6}}) {
    BattleFixture f(opts("", 0, c.viewW));
    EXPECT_EQ(f.controller().controls.compactLayout, c.compact) << c.viewW;
    EXPECT_EQ(f.scene().count(BtnSpawnUnit::kType), c.buttons + (c.compact ? 0 : 0)) << c.viewW;
  }
}

// The wide row's hotkey labels name the keyboard keys bound to the game's keys: the defaults'
// digits, S and W, a rebound key by its own (short) name, and nothing for an unbound one.
TEST(SpawnRow, HotkeyLabelsNameTheBoundKeys) {
  BattleFixture f(opts());
  f.step();
  // The ids are read afresh on every call, because the restart below replaces the buttons and a
  // pointer kept from the first battle would dangle.
  const auto labels = [&] {
    const ControlIds& c = f.controller().controls;
    return std::vector<std::string>{
        button(f, c.holdButton)->hotkeyText, button(f, c.soldSpawn)->hotkeyText,
        button(f, c.guntankSpawn)->hotkeyText, button(f, c.advanceButton)->hotkeyText};
  };
  EXPECT_EQ(labels(), (std::vector<std::string>{"S", "1", "5", "W"}));
  engine::KeyMap& keys = f.game().input().keyMap();
  // A key takes a list of names and the label shows the first: W bound to Keypad Plus and E reads
  // "Kp Plus". An empty list unbinds the key and leaves its label blank. Num5 is left alone as a
  // control and keeps its "5".
  ASSERT_TRUE(keys.bind(engine::Key::Num1, {"Q"}));
  ASSERT_TRUE(keys.bind(engine::Key::W, {"Keypad Plus", "E"}));
  ASSERT_TRUE(keys.bind(engine::Key::S, {}));
  f.game().restartScene();
  // The restart takes hold at the end of the first step, so the second step is the new battle's
  // own.
  f.step(2);
  EXPECT_EQ(labels(), (std::vector<std::string>{"", "Q", "5", "Kp Plus"}));
}

// A battle that begins under a resting pointer (where the menu's Start Game or the end panel's
// Restart was) shows no tooltip and plays no hover until the pointer moves over a control.
TEST(SpawnRow, ATooltipWaitsForThePointerToMoveOverTheButton) {
  BattleFixture f(opts());
  f.step(2);
  const BtnSpawnUnit* eng = button(f, f.controller().controls.engSpawn);
  ASSERT_NE(eng, nullptr);
  auto& in = f.game().input();
  // Kept as plain numbers, so the same spot can be checked after the restart, when the old button
  // is gone.
  const double px = eng->x + 10, py = eng->y + 10;
  in.pointerMove(px, py);
  f.step();
  ASSERT_EQ(f.controller().controls.tooltipText, "Locked");
  f.game().restartScene();
  f.step();  // the restart at the end of this step: a new battle, the pointer resting
  // Throws away what has sounded so far, so that the list taken below covers just the five steps
  // under the resting pointer.
  f.audio().takePlayed();
  f.step(5);
  // The restart destroyed the old button; the pointer to it must be replaced before it is used
  // again.
  eng = button(f, f.controller().controls.engSpawn);
  ASSERT_NE(eng, nullptr);
  // Without this check the empty tooltip below could simply mean that the pointer was no longer
  // over the button.
  ASSERT_TRUE(eng->bounds().left <= px && px <= eng->bounds().right) << "the same spot";
  EXPECT_EQ(f.controller().controls.tooltipText, "");
  EXPECT_EQ(eng->frame, 0);
  const auto quiet = f.audio().takePlayed();
  EXPECT_EQ(std::count(quiet.begin(), quiet.end(), "hover"), 0);
  // A single pixel of movement, still within the button, is enough to bring the tooltip and the
  // hover frame.
  in.pointerMove(px + 1, py);
  f.step();
  EXPECT_EQ(f.controller().controls.tooltipText, "Locked");
  EXPECT_EQ(eng->frame, 1);
}

TEST(SpawnRow, WideRowLocksTheEngineerBeforeTheFourthCampaignWithALockedTooltip) {
  BattleFixture f(opts());
  f.step(2);
  BtnSpawnUnit* eng = button(f, f.controller().controls.engSpawn);
  ASSERT_NE(eng, nullptr);
  EXPECT_FALSE(eng->enabled);
  EXPECT_EQ(eng->hotkeyText, "9");
  f.game().input().pointerMove(eng->x + 10, eng->y + 10);
  f.step();
  EXPECT_EQ(f.controller().controls.tooltipText, "Locked");
  // Plenty of gold, so the click on the engineer can be refused only because the button is locked,
  // not for want of money.
  f.battle().player.gold = 10000;
  clickOn(f, *eng);
  EXPECT_EQ(f.scene().count(Engineer::kPlayerType), 0u);
  // The counterpart: the same kind of click with the same gold does buy a soldier, which shows
  // that `clickOn` reaches the row and that the engineer's refusal means something.
  BtnSpawnUnit* soldier = button(f, f.controller().controls.soldSpawn);
  EXPECT_EQ(soldier->cost, 50);
  clickOn(f, *soldier);
  EXPECT_EQ(f.scene().count(Soldier::kPlayerType), 1u);
}

// Follows one press through a group: pressing the front button opens the group, sliding onto
// another kind keeps it open, and letting go there buys that unit, moves its button to the front
// of the list and closes the group.
TEST(SpawnRow, CompactGroupsBringTheChosenKindToTheFrontAndCloseAgain) {
  BattleFixture f(opts("", 0, 800));
  f.step(2);
  BattleController& ctl = f.controller();
  ASSERT_TRUE(ctl.controls.compactLayout);
  BtnSpawnUnit* sniper = button(f, ctl.controls.snipSpawn);
  // In the compact layout the flamethrower's button is found through `flameSpawn`;
  // `flamethrowerSpawn` is set in the wide layout alone. It starts inactive, hidden behind the
  // sniper.
  BtnSpawnUnit* flamer = button(f, ctl.controls.flameSpawn);
  ASSERT_TRUE(sniper && flamer);
  EXPECT_FALSE(ctl.controls.flamethrowerSpawn) << "the compact row keeps it under another name";
  EXPECT_FALSE(flamer->active());
  auto* group = f.scene().get<BtnSwappableController>(sniper->swappableController);
  ASSERT_NE(group, nullptr);
  f.battle().player.gold = 10000;
  // Press the slot, slide onto the flamethrower above it, let go.
  auto& in = f.game().input();
  // The pointer gets a step of its own before the press, so the button is already under it when
  // the button goes down.
  in.pointerMove(sniper->x + 20, sniper->y + 20);
  f.step();
  in.buttonDown(engine::MouseButton::Left);
  f.step();
  EXPECT_EQ(group->expanded, 1);
  EXPECT_TRUE(flamer->active());
  // The flamethrower can be aimed at only now: its button became active when the group opened.
  in.pointerMove(flamer->x + 20, flamer->y + 20);
  f.step();
  in.buttonUp(engine::MouseButton::Left);
  f.step();
  EXPECT_EQ(f.scene().count(Flamethrower::kPlayerType), 1u);
  EXPECT_EQ(group->expanded, 0);
  // The front of the list is the kind on show when the group is closed, so the flamethrower now
  // stands at the group's own height and the sniper is hidden.
  EXPECT_EQ(group->btnList.front(), flamer->id());
  EXPECT_TRUE(flamer->active());
  EXPECT_FALSE(sniper->active());
  EXPECT_EQ(flamer->y, group->y);
  // Key 8 follows the wide layout's flamethrower button, which the compact row lacks.
  in.keyDown(engine::Key::Num8);
  // The count must stay at the one flamethrower bought by the pointer. Gold is still ample, so a
  // key that did reach the hidden layout's purchase would show up as a second unit.
  in.keyUp(engine::Key::Num8);
  f.step();
  EXPECT_EQ(f.scene().count(Flamethrower::kPlayerType), 1u);
}

// A purchase needs both the press and the release on the button. Here the press lands on the field
// and only the release on the soldier, with enough gold that nothing else could stop the purchase.
TEST(SpawnRow, ALetGoOnAButtonPressedElsewhereBuysNothing) {
  BattleFixture f(opts());
  f.step(2);
  f.battle().player.gold = 10000;
  const BtnSpawnUnit* soldier = button(f, f.controller().controls.soldSpawn);
  auto& in = f.game().input();
  in.pointerMove(soldier->x + 20, 200);  // above the row, over the field
  in.buttonDown(engine::MouseButton::Left);
  f.step();
  in.pointerMove(soldier->x + 20, soldier->y + 20);
  f.step();
  in.buttonUp(engine::MouseButton::Left);
  f.step();
  EXPECT_EQ(f.scene().count(Soldier::kPlayerType), 0u);
}

// Checks three things for each case: the left-to-right order of the buttons, their hotkey labels
// in that order, and which units are enabled.
TEST(SpawnRow, WideRowRunsByHotkeyAndOffersWhatTheCatalogueAdmits) {
  struct Case {
    const char* extra;
    int campaign;
    // Purposes of the enabled unit buttons in ascending order, not in the order of the row.
    std::vector<int> enabled;
  };
  const Case cases[] = {
      {"", 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"", 2, {1, 2, 3, 4, 5, 6, 7, 8}},          // the engineer before its first campaign
      {R"(, "allowElite": 0)", 3, {1, 2, 3, 4}},  // the level's flag bars the engineer too
      {R"(, "allowSniper": 0)", 0, {1, 3, 4, 5, 6, 7, 8}},
  };
  for (const Case& c : cases) {
    BattleFixture f(opts(c.extra, c.campaign));
    std::vector<const BtnSpawnUnit*> row;
    f.scene().eachOf<BtnSpawnUnit>(BtnSpawnUnit::kType,
                                   [&](BtnSpawnUnit& b) { row.push_back(&b); });
    // Sorted by x so that the test reads the row as the player sees it, whatever order the scene
    // visits its instances in.
    std::sort(row.begin(), row.end(), [](auto* a, auto* b) { return a->x < b->x; });
    std::vector<int> purposes, enabled;
    std::string hotkeys;
    for (const BtnSpawnUnit* b : row) {
      purposes.push_back(b->purpose);
      hotkeys += b->hotkeyText;
      // Hold and Advance share the button type but are not units; the test on the purpose keeps
      // them out of the list.
      if (b->purpose > 0 && b->enabled) enabled.push_back(b->purpose);
    }
    // The row is not in order of purpose (7 stands before 5, and 8 before 6), so the list is
    // sorted before it is compared.
    std::sort(enabled.begin(), enabled.end());
    // A hotkey follows the place in the row, not the purpose: purpose 7 is the fifth unit and has
    // key 5, purpose 6 is the eighth and has key 8. Locked buttons keep their place and label, so
    // these two expectations are the same in every case.
    EXPECT_EQ(purposes, (std::vector<int>{BtnSpawnUnit::kHold, 1, 2, 3, 4, 7, 5, 8, 6, 9,
                                          BtnSpawnUnit::kAdvance}));
    EXPECT_EQ(hotkeys, "S123456789W");
    EXPECT_EQ(enabled, c.enabled) << c.extra << " campaign " << c.campaign;
  }
}

TEST(SpawnHint, TheSoldierButtonPulsesUntilThreeSoldiersAndAgainWhenTheRanksThin) {
  BattleFixture f(opts());
  f.step(2);
  BtnSpawnUnit* soldier = button(f, f.controller().controls.soldSpawn);
  BtnSpawnUnit* advance = button(f, f.controller().controls.advanceButton);
  EXPECT_EQ(soldier->glow(), 1);
  EXPECT_EQ(advance->glow(), 0);
  f.battle().flow.paused = 1;  // the units stay put; the hint timer is held too
  std::vector<Token*> mine;
  // Three soldiers at x 300, 340 and 380, just enough to end the hint.
  for (int i = 0; i < 3; ++i) mine.push_back(create_unit(f.scene(), 1, kPlayer, 300 + 40 * i, 448));
  f.battle().flow.paused = 0;
  // Time for the held hint timer to come round, see the three soldiers and pass the pulse from the
  // soldier button to Advance.
  f.step(30);
  EXPECT_EQ(soldier->glow(), 0);
  EXPECT_EQ(advance->glow(), 1);
  f.scene().destroy(*mine[0]);  // three there when it fell: no hint yet
  EXPECT_EQ(soldier->glow(), 0);
  f.scene().destroy(*mine[1]);  // two there when it fell: at once, not at the next hint
  EXPECT_EQ(soldier->glow(), 1);
  // The hint points at the soldier button; the neighbouring sniper button stays still even when
  // the ranks are thin.
  EXPECT_EQ(button(f, f.controller().controls.snipSpawn)->glow(), 0);
}

// 800 pixels is below 1248, so the row is compact. Campaign index 4 lies beyond the engineer's
// first, 3, so it is the level's flag that removes the groups and not an early campaign.
TEST(SpawnRow, WithoutEliteUnitsTheCompactRowHasNoGroups) {
  BattleFixture f(opts(R"(, "allowElite": 0)", 4, 800));
  EXPECT_EQ(f.scene().count(BtnSwappableController::kType), 0u);
}

TEST(PauseMenu, OpensPausesAndClosesAndIsInertOnceTheBattleIsOver) {
  BattleFixture f(opts());
  f.step(2);
  BattleController& ctl = f.controller();
  auto* menu = f.scene().findEvenInactive(ctl.controls.menuButton);
  clickOn(f, *menu);
  EXPECT_EQ(f.battle().flow.paused, 1);
  // `find` sees active instances only, so it doubles as the test of whether the pause panel is
  // open.
  EXPECT_TRUE(f.scene().find(ctl.controls.resumeButton));
  clickOn(f, *f.scene().find(ctl.controls.resumeButton));
  EXPECT_EQ(f.battle().flow.paused, 0);
  EXPECT_FALSE(f.scene().find(ctl.controls.resumeButton));
  f.battle().flow.gameOver = 1;
  // Empties the list of the clicks made so far; the count below then belongs to the click on the
  // decided battle alone.
  f.audio().takePlayed();
  clickOn(f, *menu);
  EXPECT_EQ(f.battle().flow.paused, 0);
  const auto played = f.audio().takePlayed();
  EXPECT_EQ(std::count(played.begin(), played.end(), "click"), 0);
}

// A control point still counts under the pause, so a battle can be decided while the pause
// panel is open: the panel and its controls then give way to the end panel's.
TEST(PauseMenu, ABattleDecidedUnderThePausePanelClosesIt) {
  // Either side may take the deciding point, and both outcomes must close the pause panel.
  for (int pointOwner : {kPlayer, kComputer}) {
    BattleFixture f(opts());
    f.step(2);
    BattleController& ctl = f.controller();
    clickOn(f, *f.scene().findEvenInactive(ctl.controls.menuButton));
    ASSERT_EQ(f.battle().flow.paused, 1);
    // Called directly, in place of playing a capture out under the pause.
    ctl.controlPointTaken(pointOwner);
    EXPECT_EQ(f.battle().flow.gameOver, 1);
    EXPECT_EQ(f.battle().flow.paused, 0) << pointOwner;
    for (engine::InstanceId id : {ctl.controls.resumeButton, ctl.controls.quitButton,
                                  ctl.controls.sfxButton, ctl.controls.musicButton})
      EXPECT_FALSE(f.scene().find(id)) << "the pause panel's controls are closed";
    f.step(3);
    EXPECT_TRUE(f.scene().find(ctl.controls.finishBtn)) << "the end panel's are open";
  }
}

TEST(PauseMenu, OpeningAndClosingEachRaiseThePauseSignalForOneStep) {
  BattleFixture f(opts());
  f.step(2);
  BattleController& ctl = f.controller();
  // The order matters: Resume becomes active only after the menu button has opened the panel.
  // `clickOn` returns on the step of the click, so the signal can still be seen before the next
  // step clears it.
  for (engine::InstanceId id : {ctl.controls.menuButton, ctl.controls.resumeButton}) {
    clickOn(f, *f.scene().findEvenInactive(id));
    EXPECT_EQ(f.battle().flow.justPaused, 1) << "on the step of the click";
    f.step();
    EXPECT_EQ(f.battle().flow.justPaused, 0) << "one step later";
  }
}

// Escape and P pause as the menu button does and resume as "Resume" does: the same flag, the
// same panel, the same pause signal and click; neither opens the panel once the battle is over.
TEST(PauseMenu, EscapeAndPPauseAndResumeAsTheButtonsDo) {
  // Press and release both fall within one step, so this also shows that a tap shorter than a step
  // is not lost.
  const auto tap = [](BattleFixture& f, engine::Key k) {
    f.game().input().keyDown(k);
    f.game().input().keyUp(k);
    f.step();
  };
  struct Case {
    engine::Key pause, resume;
  };
  // All four pairings of the two keys, so that either key also closes a panel which the other one
  // opened.
  for (const Case& c :
       {Case{engine::Key::Escape, engine::Key::Escape}, Case{engine::Key::P, engine::Key::P},
        Case{engine::Key::P, engine::Key::Escape}, Case{engine::Key::Escape, engine::Key::P}}) {
    SCOPED_TRACE(std::string(engine::keyName(c.pause)) + " then " +
                 std::string(engine::keyName(c.resume)));
    BattleFixture f(opts());
    f.step(2);
    BattleController& ctl = f.controller();
    f.audio().takePlayed();
    tap(f, c.pause);
    EXPECT_EQ(f.battle().flow.paused, 1);
    EXPECT_EQ(f.battle().flow.justPaused, 1) << "the pause signal, on the step of the key";
    for (engine::InstanceId id : {ctl.controls.resumeButton, ctl.controls.quitButton,
                                  ctl.controls.sfxButton, ctl.controls.musicButton})
      EXPECT_TRUE(f.scene().find(id)) << "the pause panel's controls are open";
    auto played = f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "click"), 1);
    // Compared as the player sees it: the text must be the same after 90 paused steps.
    const std::string clock = f.battle().flow.clockText();
    f.step(90);
    EXPECT_EQ(f.battle().flow.clockText(), clock) << "a paused battle's clock stands";

    tap(f, c.resume);
    EXPECT_EQ(f.battle().flow.paused, 0);
    EXPECT_EQ(f.battle().flow.justPaused, 1);
    EXPECT_FALSE(f.scene().find(ctl.controls.resumeButton)) << "the panel is closed";
    // Taking the list also emptied it after the first key, so this count covers the resume alone.
    played = f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "click"), 1);

    f.battle().flow.gameOver = 1;
    tap(f, c.pause);
    EXPECT_EQ(f.battle().flow.paused, 0) << "no pause once the battle is decided";
    EXPECT_FALSE(f.scene().find(ctl.controls.resumeButton));
    played = f.audio().takePlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "click"), 0);
  }
}

// The click depends on the setting after the toggle: switching off is silent, switching on is
// heard, and the toggle itself shows in both the saved state and the master volume.
TEST(PauseMenu, TheSoundToggleIsHeardOnlyWhenItTurnsTheSoundOn) {
  BattleFixture f(opts());
  f.step(2);
  BattleController& ctl = f.controller();
  clickOn(f, *f.scene().findEvenInactive(ctl.controls.menuButton));
  engine::Instance* sfx = f.scene().find(ctl.controls.sfxButton);
  ASSERT_NE(sfx, nullptr);
  const auto clicks = [&] {
    const auto played = f.audio().takePlayed();
    return std::count(played.begin(), played.end(), "click");
  };
  // Called for its side effect: it discards the click that opened the menu.
  clicks();
  clickOn(f, *sfx);
  EXPECT_EQ(f.game().state().Sound, 0);
  EXPECT_EQ(f.audio().masterVolume(), 0);
  EXPECT_EQ(clicks(), 0);
  clickOn(f, *sfx);
  EXPECT_EQ(f.game().state().Sound, 1);
  EXPECT_EQ(clicks(), 1);
}

TEST(TrenchClick, EveryTrenchHasOneClickAreaOneMadeInBattleToo) {
  BattleFixture f(opts());
  f.step();
  const engine::InstanceId made =
      f.scene().create<Trench>(50 * 32, f.controller().groundY(), unit_post(f.scene())).id();
  const auto& list = f.battle().TrenchList;
  ASSERT_EQ(list.size(), 5u) << "the two edge trenches, the level's two and the new one";
  EXPECT_NE(std::find(list.begin(), list.end(), made), list.end());
  for (const engine::InstanceId& trench : list) {
    // Counted trench by trench, as a bare total would not notice one trench with two areas and
    // another with none.
    int areas = 0;
    f.scene().eachOf<TrenchButton>(TrenchButton::kType,
                                   [&](TrenchButton& b) { areas += b.parent == trench ? 1 : 0; });
    EXPECT_EQ(areas, 1);
  }
}

TEST(TrenchClick, AnOwnTrenchHoldsAnyOtherAdvances) {
  BattleFixture f(opts());
  f.step(2);
  // The pause keeps the soldier where it is, yet clicks on trenches still give orders, as the
  // changes of `rally` below show.
  f.battle().flow.paused = 1;
  Token& s = *create_unit(f.scene(), 1, kPlayer, 300, 448);
  Trench& neutral = *f.scene().get<Trench>(f.battle().TrenchList.at(1));
  engine::Instance* area = nullptr;
  f.scene().eachOf<TrenchButton>(TrenchButton::kType, [&](TrenchButton& b) {
    if (b.parent == neutral.id()) area = &b;
  });
  ASSERT_NE(area, nullptr);
  auto& in = f.game().input();
  // The area lies in field coordinates and the pointer in screen coordinates, so the view's offset
  // is taken off x.
  in.pointerMove(area->x + 32 - f.scene().view.x, area->y - 10);
  f.step();
  in.buttonDown(engine::MouseButton::Left);
  f.step();
  in.buttonUp(engine::MouseButton::Left);
  f.step();
  // 1 is the order to advance, 0 the order to hold.
  EXPECT_EQ(s.rally, 1);
  // Only the owner changes; the pointer rests on the same area, so the different order can come
  // from nothing else.
  neutral.owner = kPlayer;
  in.buttonDown(engine::MouseButton::Left);
  f.step();
  in.buttonUp(engine::MouseButton::Left);
  f.step();
  EXPECT_EQ(s.rally, 0);
}

TEST(ScrollPane, TheLeftPaneStopsShortOfTheFieldsEdge) {
  BattleFixture f(opts());
  f.step();
  engine::View& v = f.scene().view;
  // The view slides 10 pixels a step, so from 35 it goes to 25, 15 and 5. Another step would make
  // it -5, past the field's edge, so it rests at 5 for the remaining steps; ten unchecked steps
  // would have reached -65.
  v.x = 35;
  auto& in = f.game().input();
  in.pointerMove(10, f.controller().groundY() - 100);
  in.buttonDown(engine::MouseButton::Left);
  f.step(10);
  EXPECT_EQ(v.x, 5);
}

TEST(ScrollPane, HeldAtEitherScreenEdgeWithTheShippedArtThePaneShowsAndTheViewSlides) {
  BattleFixture::Options o = opts();
  o.fieldArt = false;
  o.shippedArt = true;
  BattleFixture f(o);
  ASSERT_TRUE(f.artErrors().empty()) << f.artErrors().front();
  f.step();
  engine::Scene& s = f.scene();
  BattleController& ctl = f.controller();
  auto* left = s.get<ScrollPane>(ctl.controls.leftPane);
  auto* right = s.get<ScrollPane>(ctl.controls.rightPane);
  ASSERT_TRUE(left && right);
  auto& in = f.game().input();
  const double y = ctl.groundY() - 100;
  struct Case {
    ScrollPane* pane;
    double px;
    // How far the view moves in one step while the button is held: negative to the left, positive
    // to the right.
    double slidePx;
  };
  for (const Case c : {Case{left, 2, -10}, Case{right, s.view.width - 2, 10}}) {
    // Set anew for each pane, with room on both sides: five steps take the view to 550 on the left
    // and 650 on the right, clear of the field's edge.
    s.view.x = 600;
    in.pointerMove(c.px, y);
    f.step();
    EXPECT_TRUE(c.pane->shown) << c.pane->type;
    EXPECT_EQ(s.view.x, 600) << "a pane under a pointer that is not held moves nothing";
    in.buttonDown(engine::MouseButton::Left);
    f.step(5);
    EXPECT_EQ(s.view.x, 600 + 5 * c.slidePx) << c.pane->type;
    in.buttonUp(engine::MouseButton::Left);
    // Away from both edges, so the pane that was just used has to hide again.
    in.pointerMove(s.view.width / 2, y);
    f.step();
    EXPECT_FALSE(c.pane->shown) << c.pane->type;
  }
}

TEST(EndOfBattle, ALossAlwaysOffersRestartAWinOnTheLastLevelOnlyMenuCentred) {
  // Level 1 is the campaign's last, whatever the fixed index says.
  struct Case {
    int level;
    int winner;
    std::vector<std::string> labels;
    bool centred;
  };
  const Case cases[] = {
      {0, kPlayer, {"Menu", "Continue"}, false},
      {0, kComputer, {"Menu", "Restart"}, false},
      {1, kPlayer, {"Menu"}, true},
      {1, kComputer, {"Menu", "Restart"}, false},
  };
  for (const Case& c : cases) {
    BattleFixture::Options o = opts();
    o.level = c.level;
    BattleFixture f(o);
    f.step();
    BattleController& ctl = f.controller();
    EXPECT_FALSE(f.scene().find(ctl.controls.finishBtn)) << "inactive until the battle is decided";
    // The outcome is set by hand, winner first, and the step that follows lets the controls react
    // to it.
    f.battle().flow.winner = c.winner;
    f.battle().flow.gameOver = 1;
    f.step();
    std::vector<std::string> labels;
    // Inactive buttons are not found, so a win on the last level yields the one label "Menu" and
    // the missing second button needs no case of its own.
    for (const auto id : {ctl.controls.finishBtn, ctl.controls.nextLvlBtn})
      if (auto* b = static_cast<BtnInterfaceBottom*>(f.scene().find(id)))
        labels.push_back(b->label());
    EXPECT_EQ(labels, c.labels) << c.level << " " << c.winner;
    const auto* menu = static_cast<BtnInterfaceBottom*>(f.scene().find(ctl.controls.finishBtn));
    ASSERT_NE(menu, nullptr);
    // Taken from the bounds, so it is the middle of the button as drawn, wherever its origin lies.
    const double middle = (menu->bounds().left + menu->bounds().right) / 2;
    EXPECT_EQ(middle == f.scene().view.width / 2, c.centred) << c.level << " " << c.winner;
  }
}

// Restart must lead back to the battle scene with the same level index, where Continue would have
// moved on and the last level has nothing to move on to.
TEST(EndOfBattle, RestartAfterALossOnTheLastLevelPlaysItAgain) {
  BattleFixture::Options o = opts();
  o.level = 1;
  BattleFixture f(o);
  f.step();
  BattleController& ctl = f.controller();
  f.battle().flow.winner = kComputer;
  f.battle().flow.gameOver = 1;
  f.step();
  auto* restart = f.scene().find(ctl.controls.nextLvlBtn);
  ASSERT_NE(restart, nullptr);
  clickOn(f, *restart);
  EXPECT_EQ(f.scene().name(), kSceneBattle);
  EXPECT_EQ(f.game().state().Map, 1);
  // `battle()` is asked again after the click, so this reads the new battle and not the one that
  // was lost.
  EXPECT_EQ(f.battle().flow.gameOver, 0) << "a new battle";
}

}  // namespace
