// The battle's music: the control measure, the choice of piece, the phrase boundaries in a
// running battle, the music toggle, and the piece (or silence) at the battle's decision.
#include "presentation/music_controller.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "battle/state_dump.hpp"
#include "battlefield/field_pieces.hpp"
#include "core/field_ids.hpp"
#include "shell/sound.hpp"
#include "support/battle_fixture.hpp"

namespace {

using namespace ironmire;
using testing_support::BattleFixture;

constexpr int kFirst = first_phrase_steps(kSceneSpeed);
constexpr int kPhrase = phrase_steps(kSceneSpeed);

TEST(MusicMeasure, CountsTheUnbrokenLineFromThePlayersEndLeavingOutTheEdge) {
  struct Case {
    std::vector<int> owners;  // edge trench first
    int measure;
  };
  const Case cases[] = {
      {{1, 0, 0, 0, 2}, 0},
      {{1, 1, 0, 0, 2}, 1},
      {{1, 1, 1, 1, 2}, 3},
      {{1, 1, 0, 1, 1, 2}, 1},  // the captures beyond the gap do not count
      {{1, 0, 1, 1, 1, 2}, 0},
      {{1, 1, 2, 1, 1, 2}, 1},
      {{2, 1, 1, 1, 2}, -1},  // even the edge trench lost
      {{0, 1, 2}, -1},
      {{1, 1, 1}, 2},  // the whole line, the computer's edge too
      {{}, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(measure_control(c.owners), c.measure) << ::testing::PrintToString(c.owners);
  }
}

TEST(MusicChoice, UpAndDownPickTheirPiecesAndUpToNoneKeepsTheCurrent) {
  MusicMap map;
  for (std::string_view key : kMusicKeys) map.emplace(key, "piece_" + std::string(key));
  struct Case {
    MusicDirection direction;
    int n;
    const char* piece;
  };
  const auto up = MusicDirection::kUp, down = MusicDirection::kDown;
  const Case cases[] = {
      {up, 0, "current"},
      {up, 1, "piece_trench1"},
      {up, 2, "piece_trench2"},
      {up, 3, "piece_trench3"},
      {up, 4, "piece_trench4"},
      {up, 5, "piece_trench5"},
      {up, 9, "piece_trench5"},
      {down, 0, "piece_beforeTrench1"},
      {down, 1, "piece_lostTrench23"},
      {down, 2, "piece_lostTrench23"},
      {down, 3, "piece_lostTrench45"},
      {down, 7, "piece_lostTrench45"},
      {down, -1, "piece_lostTrench45"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(choose_song(c.direction, c.n, "current", map), c.piece)
        << (c.direction == up ? "up " : "down ") << c.n;
  }
}

// A field of five trenches between the edge trenches, the same in all five campaigns.
BattleFixture::Options fieldOf(int campaign = 0) {
  BattleFixture::Options o;
  const std::string level =
      R"({"name": "M", "width": 80, "treeChance": 0.0001, "trenches": [12, 24, 36, 48, 60]})";
  std::string campaigns;
  for (int c = 0; c < 5; ++c) campaigns += std::string(c ? ", " : "") + "[" + level + "]";
  o.mapsJson = testing_support::mapsWith("[" + campaigns + "]");
  o.campaign = campaign;
  o.fieldArt = true;  // the controls need their plates to be pressed
  return o;
}

// Sets the owners of the five field trenches; the edge trenches keep theirs unless given.
void hold(BattleFixture& f, std::vector<int> field, int playerEdge = kPlayer) {
  const std::vector<engine::InstanceId>& list = f.battle().TrenchList;
  ASSERT_EQ(list.size(), field.size() + 2);
  field.insert(field.begin(), playerEdge);
  for (std::size_t i = 0; i < field.size(); ++i) f.scene().get<Trench>(list[i])->owner = field[i];
}

MusicController& music(BattleFixture& f) {
  return *f.scene().get<MusicController>(f.parts().field->music);
}

int times_played(BattleFixture& f, const std::string& piece) {
  const auto& played = f.audio().played();
  return static_cast<int>(std::count(played.begin(), played.end(), piece));
}

TEST(MusicPhrases, SilentForEightSecondsThenAPhraseEveryEightLessAnEighth) {
  BattleFixture f(fieldOf());
  EXPECT_EQ(kPhrase, 236);  // 7.875 s, rounded down to the step
  f.step(kFirst - 1);
  EXPECT_EQ(music_now(f.game()), "");
  f.step();
  // The field trenches are nobody's: the measure 0 is below the starting 1.
  EXPECT_EQ(music_now(f.game()), "mus_front_beforeTrench1");
  f.step(kPhrase - 1);
  EXPECT_EQ(times_played(f, "mus_front_beforeTrench1"), 1);
  f.step();
  // The same piece again, from its beginning: every phrase restarts it.
  EXPECT_EQ(times_played(f, "mus_front_beforeTrench1"), 2);
  EXPECT_EQ(dumpState(f.game(), 0, {})["music"], "mus_front_beforeTrench1");
}

TEST(MusicPhrases, EachBoundaryFollowsTheFrontAsItStandsThen) {
  struct Phrase {
    std::vector<int> field;  // the five field trenches' owners at the boundary
    int playerEdge;
    const char* key;
  };
  const Phrase phrases[] = {
      {{0, 0, 0, 0, 0}, kPlayer, "beforeTrench1"},
      {{1, 0, 0, 0, 0}, kPlayer, "trench1"},
      {{1, 1, 1, 0, 2}, kPlayer, "trench3"},  // two more taken: straight to the third
      {{1, 1, 1, 0, 1}, kPlayer, "trench3"},  // a capture off the line changes nothing
      {{1, 0, 1, 0, 1}, kPlayer, "lostTrench23"},
      {{0, 0, 1, 0, 1}, kPlayer, "beforeTrench1"},
      {{1, 1, 1, 1, 1}, kPlayer, "trench5"},
      {{1, 1, 1, 0, 0}, kPlayer, "lostTrench45"},
      {{1, 1, 1, 1, 0}, kPlayer, "trench4"},
      {{1, 1, 1, 1, 0}, kComputer, "lostTrench45"},  // the edge trench lost: -1
      {{0, 0, 0, 0, 0}, kPlayer, "lostTrench45"},    // up from -1 to 0: no change
  };
  BattleFixture f(fieldOf());
  f.step(kFirst - 1);
  for (std::size_t i = 0; i < std::size(phrases); ++i) {
    const Phrase& p = phrases[i];
    hold(f, p.field, p.playerEdge);
    f.step(i == 0 ? 1 : kPhrase);
    EXPECT_EQ(music_now(f.game()), battle_piece(0, p.key)) << "phrase " << i;
  }
}

TEST(MusicPhrases, TheLaterCampaignsPlayTheDarkSet) {
  struct Case {
    int campaign;
    const char* piece;
  };
  for (const Case& c : {Case{0, "mus_front_beforeTrench1"}, Case{1, "mus_front_beforeTrench1"},
                        Case{2, "mus_dark_beforeTrench1"}, Case{4, "mus_dark_beforeTrench1"}}) {
    BattleFixture f(fieldOf(c.campaign));
    f.step(kFirst);
    EXPECT_EQ(music_now(f.game()), c.piece) << "campaign " << c.campaign;
    EXPECT_EQ(music(f).musicMap.size(), kMusicKeys.size());
  }
}

TEST(MusicPhrases, ThePauseDoesNotHoldThePhrase) {
  BattleFixture f(fieldOf());
  f.battle().flow.paused = 1;
  f.step(kFirst);
  EXPECT_EQ(music_now(f.game()), "mus_front_beforeTrench1");
}

void clickOn(BattleFixture& f, engine::InstanceId id) {
  engine::Instance* target = f.scene().findEvenInactive(id);
  ASSERT_NE(target, nullptr);
  testing_support::clickOn(f, *target);
}

// The pause panel's music toggle, pressed as the player does: the menu button opens the pause
// panel (which holds nothing of the music), its toggle flips the setting.
void toggleMusic(BattleFixture& f) {
  ControlIds& ids = f.controller().controls;
  if (f.battle().flow.paused == 0) clickOn(f, ids.menuButton);
  clickOn(f, ids.musicButton);
}

TEST(MusicToggle, OffStopsThePieceAndKeepsTheMeasureOnResumesAtOnceWithTheFittingPiece) {
  BattleFixture f(fieldOf());
  f.step(kFirst);
  ASSERT_EQ(music_now(f.game()), "mus_front_beforeTrench1");
  toggleMusic(f);
  EXPECT_EQ(f.game().state().Music, 0);
  EXPECT_EQ(music_now(f.game()), "") << "off stops the piece at once";

  // Silent phrases go by while the line moves; the measure follows them.
  hold(f, {1, 1, 0, 0, 0});
  f.step(kPhrase);
  EXPECT_EQ(music_now(f.game()), "");
  EXPECT_EQ(music(f).lastTrenchCount, 2);
  EXPECT_EQ(music(f).currentSong, "mus_front_trench2");

  hold(f, {1, 1, 1, 1, 0});
  toggleMusic(f);  // on: the boundary comes on the next step
  EXPECT_EQ(f.game().state().Music, 1);
  f.step();
  EXPECT_EQ(music_now(f.game()), "mus_front_trench4");
  // and the phrases run from there
  f.step(kPhrase - 1);
  EXPECT_EQ(times_played(f, "mus_front_trench4"), 1);
  f.step();
  EXPECT_EQ(times_played(f, "mus_front_trench4"), 2);
}

TEST(MusicDecision, AWinPlaysTheWinningPieceOnceAndALossEndsInSilence) {
  struct Case {
    int fallenPoint;  // whose control point is worn down
    int musicSetting;
    int campaign;
    const char* piece;  // what plays after the decision ("" silence)
  };
  const Case cases[] = {
      {kComputer, 1, 0, "mus_front_winning"},
      {kComputer, 0, 0, "mus_front_winning"},  // whatever the music setting
      {kComputer, 1, 3, "mus_dark_winning"},
      {kPlayer, 1, 0, ""},
      {kPlayer, 0, 2, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "point " << c.fallenPoint << " music " << c.musicSetting
                                      << " campaign " << c.campaign);
    BattleFixture f(fieldOf(c.campaign));
    ASSERT_NE(f.game().state().battleParts, nullptr);
    f.game().state().Music = c.musicSetting;
    f.step(kFirst + kPhrase - 5);  // the decision comes just before a boundary
    const FieldIds& field = *f.parts().field;
    auto* point = f.scene().get<ControlPoint>(
        c.fallenPoint == kComputer ? field.enemyControlPoint : field.playerControlPoint);
    ASSERT_NE(point, nullptr);
    point->countdown = 0;
    f.audio().takePlayed();
    f.step();
    ASSERT_EQ(f.battle().flow.gameOver, 1);
    EXPECT_EQ(music_now(f.game()), c.piece);
    const auto played = f.audio().takePlayed();
    const std::string winning = battle_piece(music_set(c.campaign), "winning");
    EXPECT_EQ(std::count(played.begin(), played.end(), winning), *c.piece ? 1 : 0);
    // The boundary that follows stops nothing of the winning piece and starts nothing more.
    f.step(10);
    EXPECT_EQ(music_now(f.game()), c.piece) << "past the boundary";
    f.step(3 * kPhrase);
    for (const std::string& p : f.audio().played())
      EXPECT_EQ(p.rfind("mus_", 0), std::string::npos) << p;
  }
}

TEST(MusicDecision, TheScenesEndStopsThePhraseOrTheWinningPiece) {
  for (const bool won : {false, true}) {
    BattleFixture f(fieldOf());
    f.step(kFirst);
    if (won) {
      f.scene().get<ControlPoint>(f.parts().field->enemyControlPoint)->countdown = 0;
      f.step();
    }
    ASSERT_EQ(music_now(f.game()), won ? "mus_front_winning" : "mus_front_beforeTrench1");
    f.game().gotoScene(kSceneMainMenu);
    f.step();
    for (int set = 0; set < kMusicSetCount; ++set)
      for (std::string_view key : kMusicKeys)
        EXPECT_FALSE(music_playing(f.game(), battle_piece(set, key)))
            << battle_piece(set, key) << (won ? " after a win" : "");
  }
}

}  // namespace
