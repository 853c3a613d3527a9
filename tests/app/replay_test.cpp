// Replays: the recorder's events give every step the input the battle saw, a recorded battle
// plays again to the same end headless and in the window, a replay of other files or another
// version is refused in one line, the file reads back what it wrote and refuses what is
// malformed, the folder keeps what the rule keeps; and the battle's speed changes no battle.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/replay_file.hpp"
#include "app/replay_input.hpp"
#include "app/script_player.hpp"
#include "core/game_speed.hpp"
#include "shell/replays.hpp"
#include "support/command_run.hpp"
#include "support/temp_dir.hpp"

namespace {

using engine::Input;
using engine::Key;
using engine::MouseButton;
using ironmire::BattleRecorder;
using ironmire::Replay;
using ironmire::ReplayHead;
using testing_support::TempDir;

// What a step sees of its input, edges and serials' moves included.
struct Seen {
  std::vector<int> keys;  // held, pressed, released per key
  bool bHeld, bPressed, bReleased;
  // Kept as a difference from the step before, since the live input and the replayed one need not
  // start from the same serial.
  std::uint32_t presses;
  bool pointerKnown, pointerMoved;
  double x, y;
  bool wheelUp, wheelDown;
  int padSteps, padBacks;
  bool operator==(const Seen&) const = default;
};

// Reads one step's input and moves both baselines on to the current serials. It must therefore run
// once per step, after the step's events and before endStep(); a second call in the same step
// would report no new presses and no pointer move.
Seen seen(const Input& in, std::uint32_t& lastPresses, std::uint32_t& lastSerial) {
  Seen s{};
  for (std::size_t k = 1; k < static_cast<std::size_t>(Key::Count); ++k) {
    const auto key = static_cast<Key>(k);
    // The three flags are packed into one number: a key held and just pressed gives 4 + 2 = 6, one
    // merely held gives 4, one merely released gives 1.
    s.keys.push_back(in.held(key) * 4 + in.pressed(key) * 2 + in.released(key));
  }
  s.bHeld = in.held(MouseButton::Left);
  s.bPressed = in.pressed(MouseButton::Left);
  s.bReleased = in.released(MouseButton::Left);
  s.presses = in.pressSerial(MouseButton::Left) - lastPresses;
  lastPresses = in.pressSerial(MouseButton::Left);
  s.pointerKnown = in.pointerKnown();
  s.pointerMoved = in.pointerSerial() != lastSerial;
  lastSerial = in.pointerSerial();
  s.x = in.pointerX();
  s.y = in.pointerY();
  s.wheelUp = in.wheelUp();
  s.wheelDown = in.wheelDown();
  s.padSteps = in.padSteps();
  s.padBacks = in.padBacks();
  return s;
}

// A head whose values are hard to carry through text: the seed is the largest 64-bit number, which
// a signed or floating-point reading would spoil, the hash starts with a zero digit, and the
// pointer has a fraction and a negative coordinate.
ReplayHead sampleHead() {
  ReplayHead h;
  h.version = "0.1.0";
  h.levelsHash = 0x0123456789abcdefULL;
  h.profilesHash = 42;
  h.seed = 18446744073709551615ULL;
  h.campaign = 2;
  h.level = 3;
  h.difficulty = 3;
  h.viewWidth = 1366;
  h.viewHeight = 768;
  h.lighting = 1;
  h.pointer = std::pair{12.5, -3.0};
  h.held = {"SHIFT", "MOUSE"};
  h.steps = 5423;
  h.winner = 1;
  h.clock = "3:01";
  h.recorded = "2027-01-04 08:46:07";
  h.levelName = "Marrowby Drill Ground";
  return h;
}

// Window events of each step, as a player makes them: taps and holds, a key let go and taken
// again within a step, a double click in one step, a drag, the wheel, the pad's steps, and the
// window losing its focus with keys and the button held.
const std::vector<std::function<void(Input&)>> kWindowSteps = {
    [](Input& in) { in.pointerMove(10, 20); },
    [](Input& in) {
      // Key 1 goes down and up inside one step, so looking at held keys alone would lose it; D
      // stays down into the next steps.
      in.keyDown(Key::Num1);
      in.keyUp(Key::Num1);
      in.keyDown(Key::D);
    },
    [](Input&) {},
    [](Input& in) {
      // D is down from an earlier step, so this step holds both a release and a new press although
      // the key is down before and after.
      in.keyUp(Key::D);
      in.keyDown(Key::D);
      in.pointerMove(300, 200);
      // Two full clicks in one step: the pressed flag can say no more than yes, and it is the
      // press serial, grown by 2, that tells them apart from one.
      in.buttonDown(MouseButton::Left);
      in.buttonUp(MouseButton::Left);
      in.buttonDown(MouseButton::Left);
      in.buttonUp(MouseButton::Left);
    },
    [](Input& in) {
      in.pointerMove(310, 205);
      in.buttonDown(MouseButton::Left);
      in.pointerMove(330, 210);
      in.wheel(1);
    },
    [](Input& in) {
      in.pointerMove(400.5, 212.25);
      in.keyDown(Key::Equals);
      in.padStep(-2);
      in.padBack();
    },
    [](Input& in) {
      in.keyUp(Key::Equals);
      in.keyDown(Key::Equals);
      in.keyUp(Key::Equals);
      in.buttonUp(MouseButton::Left);
      in.buttonDown(MouseButton::Left);
    },
    [](Input& in) { in.releaseAll(); },
    [](Input& in) {
      in.keyDown(Key::Shift);
      in.wheel(-1);
      in.wheel(-1);
    },
    [](Input&) {},
};

TEST(ReplayInput, TheRecordedEventsGiveEveryStepTheInputItSaw) {
  Input window;
  // What happened before the recording has no event in the replay, so the held Shift and the known
  // pointer can come back only through the head and prepareReplayInput().
  window.pointerMove(5, 5);
  window.keyDown(Key::Shift);  // held as the battle is created
  window.endStep();
  BattleRecorder recorder;
  recorder.begin(sampleHead(), window);
  std::vector<Seen> live;
  std::uint32_t presses = window.pressSerial(MouseButton::Left), serial = window.pointerSerial();
  for (const auto& events : kWindowSteps) {
    events(window);
    // The recorder looks at the same moment as seen(): the step's events are in and endStep() has
    // not yet closed the step.
    recorder.beforeStep(window);
    live.push_back(seen(window, presses, serial));
    window.endStep();
  }
  const Replay replay = recorder.finish(recorder.steps(), 0, "0:00");
  EXPECT_EQ(replay.head.steps, static_cast<long>(kWindowSteps.size()));

  // Through the file, as a replay comes back.
  std::istringstream file(ironmire::formatReplay(replay));
  std::string error;
  const auto read = ironmire::parseReplay(file, error);
  ASSERT_TRUE(read) << error;
  Input played;
  ironmire::prepareReplayInput(played, read->head);
  ironmire::ScriptPlayer player(read->events);
  // The baselines are taken again after prepareReplayInput(), so whatever that call does to the
  // serials is not counted as input of the first step.
  presses = played.pressSerial(MouseButton::Left);
  serial = played.pointerSerial();
  // Replay steps count from 1 and the live list from 0, so step 1 is compared with live[0]. The
  // same order is kept as in recording: events, look, endStep().
  for (std::size_t step = 1; step <= kWindowSteps.size(); ++step) {
    player.apply(static_cast<long>(step), played);
    EXPECT_EQ(seen(played, presses, serial), live[step - 1]) << "step " << step;
    played.endStep();
  }
}

TEST(ReplayFile, TheHeadReadsBackAndEveryFaultIsOneLineNamingItsLine) {
  const ReplayHead h = sampleHead();
  std::istringstream in(ironmire::format_replay_head(h) + "12 key =\n");
  std::string error;
  const auto read = ironmire::parseReplay(in, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->head.seed, h.seed);
  EXPECT_EQ(read->head.levelsHash, h.levelsHash);
  EXPECT_EQ(read->head.held, h.held);
  EXPECT_EQ(read->head.pointer, h.pointer);
  EXPECT_EQ(read->head.levelName, h.levelName);
  ASSERT_EQ(read->events.size(), 1u);
  EXPECT_EQ(read->events[0].key, Key::Equals);

  const std::string good = ironmire::format_replay_head(h);
  // Makes a faulty head by replacing the first place where `from` stands. That text must occur in
  // the good head: otherwise find() returns npos and replace() throws.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  const struct {
    std::string text, fault;
  } bad[] = {
      {"", "line 0: not a replay file"},
      {"hello\n", "line 1: not a replay file"},
      {with("ironmire-replay 1", "ironmire-replay 9"), "line 1: a replay of format 9"},
      {with("seed ", "seed -"), "line 5: seed must be"},
      {with("view 1366x768", "view 99999x768"), "line 7: view must be"},
      {with("battle 2 3 3", "battle 2 3 7"), "line 6: battle needs"},
      {with("held SHIFT", "held BANANA"), "line 12: unknown key \"BANANA\""},
      {with("winner 1", "winner 1\nwinner 2"), "line 15: \"winner\" is given twice"},
      {with("clock 3:01", "colour red"), "line 15: unknown field \"colour\""},
      {with("steps 5423\n", ""), "steps is missing"},
      {with("input\n", ""), "the input is missing"},
      {good + "12 key\n", "line 19: a key name is missing"},
      {good + "12 padstep 0\n", "line 19: padstep needs"},
      {with("name Marrowby", "name " + std::string(5000, 'x')), "line 17: the line is too long"},
  };
  for (const auto& c : bad) {
    std::istringstream text(c.text);
    std::string why;
    EXPECT_FALSE(ironmire::parseReplay(text, why)) << c.text;
    EXPECT_NE(why.find(c.fault), std::string::npos) << why << " / wanted " << c.fault;
    // The message carries no line break, so a caller can print it as a single line.
    EXPECT_EQ(why.find('\n'), std::string::npos) << why;
  }
}

TEST(ReplayFolder, KeepsTheTwentyLatestAndEveryWinNeverThroughALink) {
  const TempDir save("ironmire-replays");
  std::string fault;
  for (int i = 0; i < 26; ++i) {
    ReplayHead h = sampleHead();
    // Of the 26 battles the latest 20 stay whatever their result, among them the wins 10, 15, 20
    // and 25. Losses 1 to 4 fall out, while wins 0 and 5 stay, which makes 22.
    h.winner = i % 5 == 0 ? 1 : 2;  // wins at 0, 5, 10, 15, 20, 25
    char when[32];
    std::snprintf(when, sizeof when, "2027-01-04 08:%02d:00", i);
    h.recorded = when;
    ASSERT_TRUE(ironmire::save_replay(save.path(), h, ironmire::format_replay_head(h), fault))
        << fault;
  }
  const auto kept = ironmire::list_replays(save.path());
  // The 20 latest (6 to 25) and the older wins (0 and 5).
  ASSERT_EQ(kept.size(), 22u);
  // The list runs from the latest to the oldest: indexes 0 to 19 are minutes 25 down to 6, and the
  // two older wins follow at 20 and 21.
  EXPECT_EQ(kept.front().head.recorded, "2027-01-04 08:25:00");
  EXPECT_EQ(kept[20].head.recorded, "2027-01-04 08:05:00");
  EXPECT_EQ(kept[21].head.recorded, "2027-01-04 08:00:00");

  // A link in replays/'s place is never written through, and a linked file is never listed.
  const TempDir other("ironmire-elsewhere"), linked("ironmire-linked");
  std::filesystem::create_symlink(other.path(), linked.path() / "replays");
  EXPECT_FALSE(ironmire::save_replay(linked.path(), sampleHead(), "x", fault));
  EXPECT_NE(fault.find("not a folder"), std::string::npos) << fault;
  // The refusal alone would not show that nothing was written before it, so the link's target is
  // looked at too.
  EXPECT_TRUE(std::filesystem::is_empty(other.path()));
  // The link points to a replay that is itself listed, so its content gives no reason to leave it
  // out; the count stays 22 because it is a link.
  std::filesystem::create_symlink(kept.front().file,
                                  ironmire::replays_folder(save.path()) / "link.replay");
  EXPECT_EQ(ironmire::list_replays(save.path()).size(), 22u);
}

TEST(GameSpeed, StepsThroughTheSpeedsHeldAtTheEnds) {
  using ironmire::kBattleSpeeds;
  using ironmire::step_speed;
  // The last argument counts places in the list and is not a factor: from 1, one place up is 2 and
  // one down is 0.5.
  EXPECT_EQ(step_speed(kBattleSpeeds, 1, 1), 2);
  EXPECT_EQ(step_speed(kBattleSpeeds, 1, -1), 0.5);
  EXPECT_EQ(step_speed(kBattleSpeeds, 0.5, -1), 0.5);
  EXPECT_EQ(step_speed(kBattleSpeeds, 3, 1), 3);
  EXPECT_EQ(step_speed(ironmire::kReplaySpeeds, 3, 2), 6);
  EXPECT_EQ(step_speed(kBattleSpeeds, 8, 0), 3);  // a replay's speed in a battle's list
  // 2.5 is not in the list either; one place up from it must land on 3.
  EXPECT_EQ(step_speed(kBattleSpeeds, 2.5, 1), 3);
}

// --- the executable ----------------------------------------------------------------------------

using testing_support::CommandRun;
using testing_support::ironmire;
CommandRun run(const std::string& line) {
  return testing_support::shell(line);
}

// A file that is absent or empty makes parse() throw, which fails the test instead of comparing
// empty dumps.
nlohmann::json dumpOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  return nlohmann::json::parse(in);
}

// The dump less what a viewer's pace, screen and sound device change: the speed, the zoom, the
// speed control's label, and the sounds and texts gathered since the last dump.
nlohmann::json battleOf(nlohmann::json d) {
  for (const char* k : {"speed", "sounds", "messages", "view", "music"}) d.erase(k);
  for (auto& b : d["buttons"])
    if (b["purpose"] == "speed") b.erase("label");
  return d;
}

// Every test gets a temporary folder of its own, with the save folder inside it, so the runs of
// one test share their saves and touch no others.
struct ReplayRuns : ::testing::Test {
  TempDir dir{"ironmire-replay-runs"};
  // Begins with a space because it is appended to the end of a command line.
  std::string save() const { return " --save-dir " + (dir.path() / "save").string(); }
  std::filesystem::path file(const std::string& name) const { return dir.path() / name; }
};

TEST_F(ReplayRuns, ARecordedBattlePlaysAgainToTheSameEndHeadlessAndInTheWindow) {
  // The first battle as a player fights it, with a pause, scrolling, clicks and the speed keys.
  std::string script =
      "100 key ESCAPE\n160 key P\n200 hold D 40\n300 click 640 600\n"
      "320 key =\n330 key =\n";
  // Key 1 is pressed 100 times, at steps 30, 90 and so on to 5970, and W 66 times, from 400 to
  // 19900. The lines are not in step order as a whole: step 30 comes after step 330 in the text.
  for (int s = 30; s <= 6000; s += 60) script += std::to_string(s) + " key 1\n";
  for (int s = 400; s <= 20000; s += 300) script += std::to_string(s) + " key W\n";
  dir.write("script.txt", script);
  const CommandRun rec = ironmire("sim --input " + file("script.txt").string() + " --dump " +
                                  file("fought.json").string() + " --record " +
                                  file("battle.replay").string() + save());
  ASSERT_EQ(rec.status, 0) << rec.out;
  const nlohmann::json fought = dumpOf(file("fought.json"));
  // The battle must have been won for the comparisons below to cover a fight to its end.
  ASSERT_EQ(fought["winner"], 1);

  const CommandRun sim = ironmire("sim --replay " + file("battle.replay").string() + " --dump " +
                                  file("headless.json").string() + save());
  ASSERT_EQ(sim.status, 0) << sim.out;
  // Both runs are headless and no speed is asked for on the replay, so the dumps must agree in
  // full, speed and sounds included.
  EXPECT_EQ(dumpOf(file("headless.json")), fought);

  // The dummy drivers let the window run without a screen or sound device. Playing at speed 8 also
  // shows that the pace leaves the battle alone, so the dumps are compared through battleOf().
  const CommandRun window =
      run("SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + std::string(IRONMIRE_BINARY) +
          " --replay " + file("battle.replay").string() + " --speed 8 --dump " +
          file("window.json").string() + save());
  ASSERT_EQ(window.status, 0) << window.out;
  EXPECT_EQ(battleOf(dumpOf(file("window.json"))), battleOf(fought));
}

TEST_F(ReplayRuns, AReplayOfOtherFilesOrAnotherVersionIsRefusedInOneLine) {
  const std::filesystem::path shipped =
      std::filesystem::path(IRONMIRE_SOURCE_DIR) / "data" / "maps.json";
  // The battle is recorded with a copy of the level file, which can then be changed without
  // touching the shipped one.
  std::filesystem::copy_file(shipped, file("maps.json"));
  ASSERT_EQ(ironmire("sim --steps 60 --autoplay --maps " + file("maps.json").string() +
                     " --record " + file("r.replay").string() + save())
                .status,
            0);
  std::ifstream in(file("r.replay"));
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // Rewrites the version alone: the new first two lines are joined to the recorded text from the
  // line break that ends its own version line.
  dir.write("old.replay", "ironmire-replay 1\nversion 0.0.1" +
                              text.substr(text.find('\n', text.find("version"))));
  { std::ofstream(file("maps.json"), std::ios::app) << "\n"; }  // one byte more
  const struct {
    std::string args, says;
  } cases[] = {
      {"sim --replay " + file("r.replay").string() + " --maps " + file("maps.json").string(),
       "the level file maps.json differs from the one it was recorded with"},
      {"sim --replay " + file("old.replay").string(),
       "recorded by Ironmire 0.0.1; this version (" IRONMIRE_VERSION ") cannot play it"},
      {"sim --replay " + file("none.replay").string(), "none.replay: file not found"},
      {"--replay " + file("old.replay").string(), "cannot play it"},  // before any window
  };
  for (const auto& c : cases) {
    const CommandRun r = ironmire(c.args + save());
    EXPECT_EQ(r.status, 2) << c.args;
    EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
    // Exactly one line break in the whole output: the message and nothing around it.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
  // The replay sets the battle; options that would change it are refused.
  EXPECT_EQ(ironmire("sim --replay " + file("r.replay").string() + " --seed 3" + save()).status, 2);
}

TEST_F(ReplayRuns, OneScriptAtOneAndThreeTimesGivesOneBattle) {
  const std::string plain = "30 key 1\n90 key 1\n400 key W\n";
  dir.write("x1.txt", plain);
  // Two presses of = raise the speed from 1 to 2 and then 3, both before the first order at step
  // 30. The orders stand at the same step numbers in both scripts.
  dir.write("x3.txt", "2 key =\n3 key =\n" + plain);
  for (const char* speed : {"x1", "x3"})
    ASSERT_EQ(ironmire("sim --steps 1500 --input " + file(std::string(speed) + ".txt").string() +
                       " --dump " + file(std::string(speed) + ".json").string() + save())
                  .status,
              0);
  const nlohmann::json at1 = dumpOf(file("x1.json")), at3 = dumpOf(file("x3.json"));
  // The speeds are checked first: if the keys had done nothing, two equal battles would prove
  // nothing.
  EXPECT_EQ(at1["speed"], 1);
  EXPECT_EQ(at3["speed"], 3);
  EXPECT_EQ(battleOf(at1), battleOf(at3));
}

}  // namespace
