// Voices: the priority rule, stale ids, once and looping voices, fades, stop by name and master
// volume, through the headless backend (which shares the rule with the mixer); then the SDL
// mixer itself, lightly, on the dummy driver.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/audio/sound_bank.hpp"
#include "engine/audio/voice_table.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "engine/backend/sdl/sdl_audio.hpp"

namespace engine {
namespace {

Pcm silenceMs(int ms) {
  Pcm pcm;
  pcm.samples.assign(static_cast<std::size_t>(ms) * kSynthSampleRate / 1000, 0.0f);
  return pcm;
}

class Voices : public ::testing::Test {
 protected:
  Voices() {
    bank_.add("shot", silenceMs(100));
    bank_.add("rain", silenceMs(2000));
  }
  SoundBank bank_;
  HeadlessAudio audio_{&bank_};
};

TEST_F(Voices, AOnceVoiceLastsItsSoundsLengthAndALoopUntilStopped) {
  const VoiceId shot = audio_.play("shot", false, 0);
  const VoiceId rain = audio_.play("rain", true, 0);
  ASSERT_NE(shot, 0u);
  ASSERT_NE(rain, 0u);
  EXPECT_TRUE(audio_.isPlaying(shot));
  audio_.update(60);
  audio_.update(39);
  EXPECT_TRUE(audio_.isPlaying(shot));
  EXPECT_TRUE(audio_.isPlaying("shot"));
  audio_.update(1);
  EXPECT_FALSE(audio_.isPlaying(shot));
  EXPECT_FALSE(audio_.isPlaying("shot"));

  audio_.update(60000);
  EXPECT_TRUE(audio_.isPlaying(rain));
  audio_.stop(rain);
  EXPECT_FALSE(audio_.isPlaying(rain));
  EXPECT_FALSE(audio_.isPlaying("rain"));
  EXPECT_EQ(audio_.played(), (std::vector<std::string>{"shot", "rain"}));
}

TEST_F(Voices, UnknownSoundsPlayNothingAndWithoutABankEverySoundLastsASecond) {
  EXPECT_FALSE(audio_.hasSound("thunder"));
  EXPECT_EQ(audio_.play("thunder", false, 10), 0u);
  EXPECT_TRUE(audio_.played().empty());

  HeadlessAudio anything;
  EXPECT_TRUE(anything.hasSound("thunder"));
  const VoiceId id = anything.play("thunder", false, 0);
  anything.update(HeadlessAudio::kUnknownLengthMs - 1);
  EXPECT_TRUE(anything.isPlaying(id));
  anything.update(1);
  EXPECT_FALSE(anything.isPlaying(id));
  EXPECT_EQ(anything.takePlayed(), std::vector<std::string>{"thunder"});
  EXPECT_TRUE(anything.played().empty());
}

TEST_F(Voices, AFullTableReplacesItsLowestPriorityVoiceOnlyForAnEqualOrHigherOne) {
  struct Case {
    const char* name;
    std::vector<int> priorities;  // of the voices filling the table, in start order
    int newPriority;
    int replaced;  // index into priorities; -1: refused
  };
  std::vector<int> equal(kVoiceChannels, 5);
  std::vector<int> rising;
  for (int i = 0; i < kVoiceChannels; ++i) rising.push_back(10 + i);
  std::vector<int> lowInMiddle(kVoiceChannels, 5);
  lowInMiddle[7] = 2;
  lowInMiddle[20] = 2;
  const Case cases[] = {
      {"lower than all is refused", equal, 4, -1},
      {"equal replaces the oldest", equal, 5, 0},
      {"higher replaces the oldest of the lowest", equal, 9, 0},
      {"the lowest goes even when newer", rising, 10, 0},
      {"below the lowest is refused", rising, 9, -1},
      {"oldest of two lowest", lowInMiddle, 2, 7},
      {"one above the lowest", lowInMiddle, 3, 7},
      {"below the two lowest", lowInMiddle, 1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessAudio audio(&bank_);
    std::vector<VoiceId> ids;
    for (int p : c.priorities) ids.push_back(audio.play("rain", true, p));
    ASSERT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);
    const VoiceId added = audio.play("shot", false, c.newPriority);
    EXPECT_EQ(added != 0, c.replaced >= 0);
    EXPECT_EQ(audio.isPlaying("shot"), c.replaced >= 0);
    for (std::size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(audio.isPlaying(ids[i]), static_cast<int>(i) != c.replaced) << "voice " << i;
    EXPECT_EQ(audio.played().size(), ids.size() + (c.replaced >= 0 ? 1 : 0));
  }
}

TEST_F(Voices, AnEndedVoicesIdNeverReachesTheVoiceThatTookItsChannel) {
  const VoiceId old = audio_.play("shot", false, 0);
  audio_.update(100);
  const VoiceId next = audio_.play("rain", true, 0);  // the same, lowest free channel
  ASSERT_NE(next, 0u);
  EXPECT_NE(next, old);
  EXPECT_FALSE(audio_.isPlaying(old));
  audio_.setGain(old, 0.1);
  audio_.fade(old, 0.0, 10);
  audio_.stop(old);
  audio_.update(20);
  EXPECT_TRUE(audio_.isPlaying(next));
  EXPECT_DOUBLE_EQ(audio_.gain(next), 1.0);
}

TEST_F(Voices, StopAllEndsEveryVoiceOfOneSoundOnly) {
  std::vector<VoiceId> shots;
  for (int i = 0; i < 3; ++i) shots.push_back(audio_.play("shot", false, 0));
  const VoiceId rain = audio_.play("rain", true, 0);
  audio_.stopAll("shot");
  for (VoiceId id : shots) EXPECT_FALSE(audio_.isPlaying(id));
  EXPECT_FALSE(audio_.isPlaying("shot"));
  EXPECT_TRUE(audio_.isPlaying(rain));
}

TEST_F(Voices, FadesAreLinearAndLandExactlyOnTheTargetAfterFadeMs) {
  const VoiceId rain = audio_.play("rain", true, 0);
  audio_.setGain(rain, 0.8);
  audio_.fade(rain, 0.2, 300);
  audio_.update(100);
  EXPECT_NEAR(audio_.gain(rain), 0.6, 1e-9);
  audio_.update(17);
  audio_.update(33);
  EXPECT_NEAR(audio_.gain(rain), 0.5, 1e-9);
  audio_.update(150);
  EXPECT_DOUBLE_EQ(audio_.gain(rain), 0.2);
  audio_.update(1000);
  EXPECT_DOUBLE_EQ(audio_.gain(rain), 0.2);
  EXPECT_TRUE(audio_.isPlaying(rain));  // a plain fade never stops a voice

  audio_.fade(rain, 1.0, 100);
  audio_.update(50);
  audio_.setGain(rain, 0.3);  // a set gain ends the fade
  audio_.update(100);
  EXPECT_DOUBLE_EQ(audio_.gain(rain), 0.3);
  audio_.fade(rain, 0.9, 0);
  EXPECT_DOUBLE_EQ(audio_.gain(rain), 0.9);

  audio_.fadeOut(rain, 200);
  audio_.update(199);
  EXPECT_TRUE(audio_.isPlaying(rain));
  audio_.update(1);
  EXPECT_FALSE(audio_.isPlaying(rain));
}

TEST_F(Voices, MasterVolumeScalesEveryChannelAndClampsToUnit) {
  VoiceTable table;
  const VoiceTable::Started a = table.start("rain", true, 0, -1);
  const VoiceTable::Started b = table.start("shot", false, 0, 100);
  table.setGain(a.id, 0.5);
  table.setMasterVolume(0.5);
  EXPECT_DOUBLE_EQ(table.channelGain(a.channel), 0.25);
  EXPECT_DOUBLE_EQ(table.channelGain(b.channel), 0.5);
  table.fade(a.id, 1.0, 100, false);
  const VoiceTable::Advanced step = table.advance(50);
  EXPECT_EQ(step.gainChanged, std::vector<int>{a.channel});
  EXPECT_DOUBLE_EQ(table.channelGain(a.channel), 0.375);

  audio_.setMasterVolume(2.0);
  EXPECT_DOUBLE_EQ(audio_.masterVolume(), 1.0);
  audio_.setMasterVolume(-1.0);
  EXPECT_DOUBLE_EQ(audio_.masterVolume(), 0.0);
  audio_.setMasterVolume(0.4);
  EXPECT_DOUBLE_EQ(audio_.masterVolume(), 0.4);
}

// The mixer on SDL's dummy driver: it consumes audio in real time but outputs nothing.
class SdlVoices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 0); }
  SdlVoices() {
    std::vector<std::string> errors;
    bank_ =
        SoundBank::load(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets/sounds.json", errors);
  }
  SoundBank bank_;
};

TEST_F(SdlVoices, OpensPlaysAndReportsVoices) {
  SdlAudio audio(bank_);
  ASSERT_TRUE(audio.ok()) << audio.error();
  EXPECT_TRUE(audio.hasSound("click"));
  EXPECT_EQ(audio.play("no such sound", false, 0), 0u);

  const VoiceId loop = audio.play("refusal", true, 0);
  const VoiceId click = audio.play("click", false, 0);
  ASSERT_NE(loop, 0u);
  ASSERT_NE(click, 0u);
  EXPECT_TRUE(audio.isPlaying(loop));
  EXPECT_TRUE(audio.isPlaying("refusal"));

  // A once voice ends by itself; give the device up to two seconds to play 33 ms.
  for (int i = 0; i < 200 && audio.isPlaying(click); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio.update(10);
  }
  EXPECT_FALSE(audio.isPlaying(click));
  EXPECT_TRUE(audio.isPlaying(loop));

  audio.fadeOut(loop, 30);
  audio.update(30);
  EXPECT_FALSE(audio.isPlaying("refusal"));

  std::vector<VoiceId> full;
  for (int i = 0; i < kVoiceChannels; ++i) full.push_back(audio.play("hover", true, 3));
  EXPECT_EQ(std::count(full.begin(), full.end(), 0u), 0);
  EXPECT_EQ(audio.play("click", false, 2), 0u);
  const VoiceId replacing = audio.play("click", false, 3);
  EXPECT_NE(replacing, 0u);
  EXPECT_FALSE(audio.isPlaying(full[0]));
  audio.stopAll("hover");
  EXPECT_FALSE(audio.isPlaying("hover"));
}

// A piece loaded on demand is made on a worker when first played. Its voice counts as playing
// from the call on, sounds once made, and ends by itself no sooner than the device can play
// it; once ended and released, a new play makes it again.
TEST_F(SdlVoices, APieceLoadedOnDemandPlaysFromItsFirstPlayAndIsMadeAgainAfterItEnds) {
  std::vector<std::string> errors;
  bank_.merge(SoundBank::fromJson(nlohmann::json::parse(R"({"sounds": {
      "tune": {"lengthMs": 300, "tracks": [{"instrument": {"osc": "triangle", "sustain": 0.7,
               "releaseMs": 20}, "notes": "D4 F4", "stepMs": 140}]},
      "drone": {"lengthMs": 200, "wrap": true, "layers": [{"osc": "sine", "hz": 110,
                "sustain": 1, "sustainMs": 200}]}}})"),
                                  "music.json", errors, SoundBank::Synthesis::kOnDemand));
  ASSERT_TRUE(errors.empty()) << errors.front();
  SdlAudio audio(bank_);
  ASSERT_TRUE(audio.ok()) << audio.error();
  EXPECT_TRUE(audio.hasSound("tune"));

  using Clock = std::chrono::steady_clock;
  for (int round = 0; round < 2; ++round) {
    const auto start = Clock::now();
    const VoiceId tune = audio.play("tune", false, 0);
    ASSERT_NE(tune, 0u) << round;
    EXPECT_TRUE(audio.isPlaying(tune)) << round;
    audio.update(0);
    EXPECT_TRUE(audio.isPlaying("tune")) << round;  // made or not, it holds its channel
    for (int i = 0; i < 500 && audio.isPlaying(tune); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      audio.update(10);
    }
    EXPECT_FALSE(audio.isPlaying(tune)) << round;
    // It really sounded: the dummy device takes its 300 ms in real time.
    EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250)) << round;
  }

  // A looping piece plays past its length until stopped, also when stopped before it is made.
  const VoiceId early = audio.play("drone", true, 0);
  audio.stop(early);
  EXPECT_FALSE(audio.isPlaying("drone"));
  const VoiceId drone = audio.play("drone", true, 0);
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio.update(10);
  }
  EXPECT_TRUE(audio.isPlaying(drone));
  EXPECT_FALSE(audio.isPlaying(early));
  audio.stopAll("drone");
  audio.update(0);
  EXPECT_FALSE(audio.isPlaying("drone"));
}

// An effect rendered on first play is made by its first play, sounds, and stays made after its
// voice ends, where a piece of music is released; the next play of the effect starts on the
// call itself.
TEST_F(SdlVoices, AnEffectRenderedOnFirstPlayIsKeptOnceMadeAndMusicIsNot) {
  std::vector<std::string> errors;
  const auto recipe = nlohmann::json::parse(R"({"sounds": {
      "NAME": {"lengthMs": 120, "layers": [{"osc": "sine", "hz": 440, "decayMs": 100}]}}})");
  auto named = [&](const char* name) {
    nlohmann::json doc = recipe;
    doc["sounds"] = {{name, recipe["sounds"]["NAME"]}};
    return doc;
  };
  bank_.merge(SoundBank::fromJson(named("shot"), "sounds.json", errors,
                                  SoundBank::Synthesis::kOnFirstPlay));
  bank_.merge(
      SoundBank::fromJson(named("phrase"), "music.json", errors, SoundBank::Synthesis::kOnDemand));
  ASSERT_TRUE(errors.empty()) << errors.front();
  SdlAudio audio(bank_);
  ASSERT_TRUE(audio.ok()) << audio.error();
  for (const char* name : {"shot", "phrase"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(audio.isReady(name)) << "nothing made before it plays";
    const VoiceId v = audio.play(name, false, 0);
    ASSERT_NE(v, 0u);
    for (int i = 0; i < 300 && audio.isPlaying(v); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      audio.update(10);
    }
    EXPECT_FALSE(audio.isPlaying(v));
    audio.update(10);
  }
  EXPECT_TRUE(audio.isReady("shot"));
  EXPECT_FALSE(audio.isReady("phrase"));
  const VoiceId again = audio.play("shot", false, 0);
  ASSERT_NE(again, 0u);
  EXPECT_TRUE(audio.isPlaying(again));
}

// A piece held ready is made ahead of its first play, on a worker, and stays made after its
// voices end until the last hold is let go; an unheld piece is released when it ends.
// Held, a piece waits mono at the bank's rate, and is in the device's format only while it plays.
TEST_F(SdlVoices, APieceHeldReadyIsMadeAheadAndKeptUntilTheHoldEnds) {
  std::vector<std::string> errors;
  bank_.merge(SoundBank::fromJson(nlohmann::json::parse(R"({"sounds": {
      "phrase": {"lengthMs": 120, "layers": [{"osc": "sine", "hz": 220, "decayMs": 100}]}}})"),
                                  "music.json", errors, SoundBank::Synthesis::kOnDemand));
  ASSERT_TRUE(errors.empty()) << errors.front();
  SdlAudio audio(bank_);
  ASSERT_TRUE(audio.ok()) << audio.error();
  auto settle = [&](auto until) {
    for (int i = 0; i < 300 && !until(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      audio.update(10);
    }
  };
  const std::size_t effects = audio.heldBytes();
  const std::size_t mono = engine::synthesise(*bank_.onDemand("phrase")).samples.size() * 4;
  EXPECT_FALSE(audio.isReady("phrase"));
  audio.keepReady("phrase", true);
  audio.keepReady("phrase", true);  // two holders
  settle([&] { return audio.isReady("phrase"); });
  ASSERT_TRUE(audio.isReady("phrase")) << "made without being played";
  EXPECT_EQ(audio.heldBytes(), effects + mono) << "held mono, not yet in the device's format";

  const VoiceId v = audio.play("phrase", false, 0);
  ASSERT_NE(v, 0u);
  EXPECT_TRUE(audio.isPlaying(v)) << "a piece held ready starts at its play";
  EXPECT_GT(audio.heldBytes(), effects + mono);
  settle([&] { return !audio.isPlaying(v); });
  EXPECT_FALSE(audio.isPlaying(v));
  audio.update(10);
  EXPECT_TRUE(audio.isReady("phrase")) << "held: kept after its voice ended";
  EXPECT_EQ(audio.heldBytes(), effects + mono) << "its device buffer went with its voice";

  audio.keepReady("phrase", false);
  audio.update(10);
  EXPECT_TRUE(audio.isReady("phrase")) << "one holder is left";
  audio.keepReady("phrase", false);
  audio.update(10);
  EXPECT_FALSE(audio.isReady("phrase")) << "released once nobody holds it";
  EXPECT_EQ(audio.heldBytes(), effects);
  audio.keepReady("click", true);  // made at load: nothing to hold, and no harm
  EXPECT_TRUE(audio.isReady("click"));
}

// A voice stopped mid-sound falls silent on the mixing thread and its channel is halted at a
// later update; the channel serves the next voice at once, and that voice's own play is never
// halted by the fall of the voice it replaced.
TEST_F(SdlVoices, AStoppedVoicesChannelServesTheNextVoiceAtOnce) {
  SdlAudio audio(bank_);
  ASSERT_TRUE(audio.ok()) << audio.error();
  auto wait = [&](int ms) {
    for (int i = 0; i < ms / 10; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      audio.update(10);
    }
  };
  for (int round = 0; round < 3; ++round) {
    std::vector<VoiceId> voices;
    for (int i = 0; i < kVoiceChannels; ++i) voices.push_back(audio.play("refusal", true, 5));
    EXPECT_EQ(std::count(voices.begin(), voices.end(), 0u), 0) << round;
    wait(40);
    audio.stopAll("refusal");
    EXPECT_FALSE(audio.isPlaying("refusal")) << round;
    // Every channel taken again before an update has halted the old voices, fallen or not.
    if (round > 0) std::this_thread::sleep_for(std::chrono::milliseconds(60));
    std::vector<VoiceId> next;
    for (int i = 0; i < kVoiceChannels; ++i) next.push_back(audio.play("refusal", true, 5));
    EXPECT_EQ(std::count(next.begin(), next.end(), 0u), 0) << round;
    wait(80);
    for (VoiceId v : next) EXPECT_TRUE(audio.isPlaying(v)) << round;
    for (VoiceId v : next) audio.stop(v);
    wait(40);
    EXPECT_FALSE(audio.isPlaying("refusal")) << round;
  }
}

TEST_F(SdlVoices, WithoutADeviceItStaysSilentAndSafe) {
  const char* before = std::getenv("SDL_AUDIODRIVER");
  const std::string saved = before ? before : "";
  setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
  {
    SdlAudio audio(bank_);
    EXPECT_FALSE(audio.ok());
    EXPECT_FALSE(audio.error().empty());
    EXPECT_TRUE(audio.hasSound("click"));
    const VoiceId id = audio.play("click", false, 0);
    EXPECT_EQ(id, 0u);
    audio.setGain(id, 0.5);
    audio.fadeOut(id, 10);
    audio.update(16);
    audio.setMasterVolume(0.5);
    EXPECT_DOUBLE_EQ(audio.masterVolume(), 0.5);
    EXPECT_FALSE(audio.isPlaying("click"));
  }
  setenv("SDL_AUDIODRIVER", saved.empty() ? "dummy" : saved.c_str(), 1);
}

// A sound card that is not there: ALSA explains its failed open in eight lines on standard
// error, and none of them may reach the player (the game says it in one line of its own).
TEST_F(SdlVoices, AFailedOpenOfAlsaWritesNothingToStandardError) {
  const auto saved = [](const char* name) {
    const char* v = std::getenv(name);
    return std::optional<std::string>(v ? std::optional<std::string>(v) : std::nullopt);
  };
  const auto driver = saved("SDL_AUDIODRIVER"), device = saved("AUDIODEV");
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "hw:63", 1);  // a card no machine has, so the open fails everywhere
  std::fflush(stderr);
  char name[] = "/tmp/ironmire-stderr-XXXXXX";
  const int capture = mkstemp(name);
  ASSERT_GE(capture, 0);
  const int realStderr = dup(2);
  dup2(capture, 2);
  bool opened = false;
  {
    SdlAudio audio(bank_);
    opened = audio.ok();
  }
  std::fflush(stderr);
  dup2(realStderr, 2);
  close(realStderr);
  std::ifstream in(name);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  close(capture);
  std::remove(name);
  for (const auto& [var, value] : {std::pair{"SDL_AUDIODRIVER", driver}, {"AUDIODEV", device}}) {
    if (value)
      setenv(var, value->c_str(), 1);
    else
      unsetenv(var);
  }
  if (std::getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  EXPECT_FALSE(opened);
  EXPECT_EQ(written, "");
}

}  // namespace
}  // namespace engine
