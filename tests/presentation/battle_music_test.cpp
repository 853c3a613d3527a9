// The battle's music as it ships: every join of two phrases of a set, cut and started where the
// music controller cuts and starts them, written to WAV files and checked for a click; the
// sets' common grid; their levels against the rifle shot; the intensity rising phrase by phrase.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/audio/sound_bank.hpp"
#include "engine/audio/synth.hpp"
#include "presentation/music_controller.hpp"
#include "shell/ironmire.hpp"
#include "shell/sound.hpp"
#include "support/temp_dir.hpp"

namespace {

using namespace ironmire;
namespace fs = std::filesystem;

const fs::path kAssets = fs::path(IRONMIRE_SOURCE_DIR) / "assets";

// The eight keys a phrase boundary chooses among, in the order of rising intensity.
constexpr std::string_view kPhraseKeys[] = {"beforeTrench1", "lostTrench23", "lostTrench45",
                                            "trench1",       "trench2",      "trench3",
                                            "trench4",       "trench5"};

// Where a phrase is cut: the controller stops a piece this many samples after starting it.
constexpr std::size_t kCutSamples =
    static_cast<std::size_t>(phrase_steps(kSceneSpeed)) * engine::kSynthSampleRate / kSceneSpeed;

// Every battle piece of the shipped music, rendered once for the whole suite, in parallel.
class BattleMusic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<std::string> errors;
    bank_ = new engine::SoundBank(engine::SoundBank::load(kAssets / "music.json", errors,
                                                          engine::SoundBank::Synthesis::kOnDemand));
    errors_ = errors;
    std::vector<std::string> names;
    for (int set = 0; set < kMusicSetCount; ++set)
      for (std::string_view key : kMusicKeys) names.push_back(battle_piece(set, key));
    pcm_ = new std::map<std::string, engine::Pcm>;
    for (const std::string& n : names) (*pcm_)[n];
    std::atomic<std::size_t> next{0};
    auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(1)) < names.size();)
        if (const engine::synth::Recipe* r = bank_->onDemand(names[i]))
          (*pcm_)[names[i]] = engine::synthesise(*r);
    };
    std::vector<std::jthread> pool;
    for (unsigned t = 1; t < std::min(8u, std::max(1u, std::thread::hardware_concurrency())); ++t)
      pool.emplace_back(work);
    work();
  }
  static void TearDownTestSuite() {
    delete pcm_;
    delete bank_;
  }
  static const engine::Pcm& piece(int set, std::string_view key) {
    return pcm_->at(battle_piece(set, key));
  }

  static inline engine::SoundBank* bank_ = nullptr;
  static inline std::vector<std::string> errors_;
  static inline std::map<std::string, engine::Pcm>* pcm_ = nullptr;
};

double rmsDb(const std::vector<float>& x, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
  return 10.0 * std::log10(std::max(sum / double(std::max<std::size_t>(1, to - from)), 1e-20));
}

float peakOf(const std::vector<float>& x) {
  float p = 0.0f;
  for (float s : x) p = std::max(p, std::fabs(s));
  return p;
}

void put(std::ofstream& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// 16-bit mono WAV, as a player would hear the join.
void writeWav(const fs::path& path, const std::vector<float>& x) {
  std::ofstream out(path, std::ios::binary);
  const auto bytes = static_cast<std::uint32_t>(x.size() * 2);
  out.write("RIFF", 4);
  put(out, 36 + bytes, 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);
  put(out, 1, 2);
  put(out, 1, 2);
  put(out, engine::kSynthSampleRate, 4);
  put(out, engine::kSynthSampleRate * 2, 4);
  put(out, 2, 2);
  put(out, 16, 2);
  out.write("data", 4);
  put(out, bytes, 4);
  for (float s : x) {
    const auto v = static_cast<std::int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
    put(out, static_cast<std::uint16_t>(v), 2);
  }
}

std::vector<float> readWav(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> x;
  for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
    const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                             (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    x.push_back(static_cast<float>(v) / 32767.0f);
  }
  return x;
}

TEST_F(BattleMusic, EveryPhraseJoinsEveryPhraseOfItsSetWithoutAClick) {
  ASSERT_TRUE(errors_.empty()) << errors_.front();
  testing_support::TempDir dir("ironmire-music-joins");
  const std::size_t side = engine::kSynthSampleRate / 2;    // half a second either side
  const std::size_t near = engine::kSynthSampleRate / 100;  // the 10 ms around the join
  int joins = 0;
  for (int set = 0; set < kMusicSetCount; ++set) {
    for (std::string_view from : kPhraseKeys) {
      const engine::Pcm& a = piece(set, from);
      ASSERT_GE(a.samples.size(), kCutSamples) << battle_piece(set, from);
      for (std::string_view to : kPhraseKeys) {
        const engine::Pcm& b = piece(set, to);
        ASSERT_GE(b.samples.size(), side);
        std::vector<float> join(a.samples.begin() + static_cast<long>(kCutSamples - side),
                                a.samples.begin() + static_cast<long>(kCutSamples));
        join.insert(join.end(), b.samples.begin(), b.samples.begin() + static_cast<long>(side));
        const std::string name = battle_piece(set, from) + "_to_" + std::string(to) + ".wav";
        writeWav(dir.path() / name, join);
        const std::vector<float> x = readWav(dir.path() / name);
        ASSERT_EQ(x.size(), 2 * side) << name;

        // A click is a step at the join well above the music's own steps around it.
        double local = 0.0;
        for (std::size_t i = side - near; i < side + near; ++i)
          if (i != side) local = std::max(local, double(std::fabs(x[i] - x[i - 1])));
        const double step = std::fabs(x[side] - x[side - 1]);
        EXPECT_LE(step, std::max(4.0 * local, 0.002)) << name;
        // And nothing sounding is cut: the phrase has died away before its cut.
        EXPECT_LT(rmsDb(x, side - near / 2, side), -60.0) << name;
        ++joins;
      }
    }
  }
  EXPECT_EQ(joins, kMusicSetCount * 8 * 8);
}

// The recipes as written: one tempo, step and length for every phrase of a set, so the bars of
// any two phrases line up; the winning piece keeps the set's tempo too.
TEST_F(BattleMusic, ThePhrasesOfASetShareTempoGridAndLength) {
  std::ifstream in(kAssets / "music.json");
  const nlohmann::json doc = nlohmann::json::parse(in);
  for (int set = 0; set < kMusicSetCount; ++set) {
    const nlohmann::json& first = doc["sounds"][battle_piece(set, "trench1")];
    for (std::string_view key : kMusicKeys) {
      const std::string name = battle_piece(set, key);
      ASSERT_TRUE(doc["sounds"].contains(name)) << name;
      const nlohmann::json& r = doc["sounds"][name];
      EXPECT_EQ(r["bpm"], first["bpm"]) << name;
      EXPECT_EQ(r["stepBeats"], first["stepBeats"]) << name;
      if (key == "winning") continue;
      EXPECT_EQ(r.value("lengthMs", 0.0), 7875.0) << name;
      EXPECT_EQ(piece(set, key).durationMs(), 7875) << name;
    }
  }
}

TEST_F(BattleMusic, NothingIsLouderThanTheRifleShotAndTheIntensityRisesWithTheFront) {
  std::vector<std::string> errors;
  const engine::SoundBank sounds = engine::SoundBank::load(kAssets / "sounds.json", errors);
  const engine::Pcm* rifle = sounds.find("snd_rifle_shot1");
  ASSERT_NE(rifle, nullptr);
  const float riflePeak = peakOf(rifle->samples);
  const double rifleRms = rmsDb(rifle->samples, 0, rifle->samples.size());
  for (int set = 0; set < kMusicSetCount; ++set) {
    double previous = -1e9;
    for (std::string_view key : kMusicKeys) {
      const std::vector<float>& x = piece(set, key).samples;
      const std::string name = battle_piece(set, key);
      const double rms = rmsDb(x, 0, x.size());
      EXPECT_LT(peakOf(x), riflePeak) << name;
      EXPECT_LT(peakOf(x), engine::kSynthKnee) << name << ": the limiter would bend it";
      EXPECT_LT(rms, rifleRms) << name;
      EXPECT_GT(rms, -34.0) << name << ": too quiet to be heard under the battle";
      if (key == "winning") continue;
      EXPECT_GT(rms, previous + 0.5) << name << " is no more intense than the phrase before";
      previous = rms;
    }
  }
}

}  // namespace
