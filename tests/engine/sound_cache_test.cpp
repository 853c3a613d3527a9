// Sounds kept rendered between runs: a kept sound is read back instead of synthesised and is the
// same as synthesised, a changed recipe or a damaged entry is synthesised again (and mended),
// and the window's mixer keeps what it renders.
#include "engine/audio/sound_cache.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/sound_bank.hpp"
#include "engine/backend/sdl/sdl_audio.hpp"
#include "support/temp_dir.hpp"

namespace engine {
namespace {

namespace fs = std::filesystem;

synth::Recipe recipeOf(const char* text) {
  ParsedRecipe parsed = parseRecipe(nlohmann::json::parse(text));
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.recipe;
}

constexpr const char* kTone = R"({"lengthMs": 60, "seed": 3,
    "layers": [{"osc": "saw", "hz": [300, 500], "decayMs": 50, "filter": {"type": "lowpass", "hz": 900}}]})";

// Stores `samples` as the entry of `name` under the key `recipe` has: what a kept render looks
// like, with samples a render could not have made, so a read of them shows it was read.
void plant(const SoundCache& cache, const char* name, const synth::Recipe& recipe,
           const std::vector<float>& samples) {
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(samples.data()),
                                            samples.size() * sizeof(float));
  const std::span<const std::uint8_t> parts[] = {bytes};
  ASSERT_TRUE(cache.files().write(name, SoundCache::keyOf(recipe),
                                  {static_cast<std::uint32_t>(kSynthSampleRate),
                                   static_cast<std::uint32_t>(samples.size()), 0, 0},
                                  parts));
}

TEST(SoundCache, AKeptSoundIsReadBackAndEqualsItsRender) {
  testing_support::TempDir dir("ironmire-sound-cache");
  const SoundCache cache(dir.path() / "sounds");
  const synth::Recipe tone = recipeOf(kTone);
  const Pcm made = synthesise(tone);
  ASSERT_FALSE(made.samples.empty());

  const Pcm first = cache.render("tone", tone);
  EXPECT_EQ(first.samples, made.samples);
  ASSERT_TRUE(fs::is_regular_file(cache.files().fileFor("tone"))) << "kept once rendered";
  EXPECT_EQ(cache.render("tone", tone).samples, made.samples) << "read back the same";

  plant(cache, "tone", tone, {0.25f, -0.25f});
  EXPECT_EQ(cache.render("tone", tone).samples, (std::vector<float>{0.25f, -0.25f}))
      << "a kept sound is read, not synthesised";

  // Another value anywhere in the recipe is another sound: synthesised, and kept in its place.
  const synth::Recipe louder = recipeOf(R"({"lengthMs": 60, "seed": 3, "gain": 0.5,
      "layers": [{"osc": "saw", "hz": [300, 500], "decayMs": 50, "filter": {"type": "lowpass", "hz": 900}}]})");
  EXPECT_NE(SoundCache::keyOf(louder), SoundCache::keyOf(tone));
  EXPECT_EQ(cache.render("tone", louder).samples, synthesise(louder).samples);
  EXPECT_EQ(cache.render("tone", louder).samples, synthesise(louder).samples);
}

TEST(SoundCache, ADamagedEntryIsSynthesisedAgainAndMended) {
  testing_support::TempDir dir("ironmire-sound-cache");
  const SoundCache cache(dir.path() / "sounds");
  const synth::Recipe tone = recipeOf(kTone);
  const Pcm made = synthesise(tone);
  const fs::path file = cache.files().fileFor("tone");
  const struct {
    const char* what;
    void (*apply)(const fs::path&);
  } damages[] = {
      {"cut short", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) - 4); }},
      {"a sample changed",
       [](const fs::path& f) {
         std::fstream s(f, std::ios::in | std::ios::out | std::ios::binary);
         s.seekp(60);
         s.put('\x7f');
       }},
      {"empty", [](const fs::path& f) { std::ofstream(f, std::ios::trunc); }},
      {"a link to a good entry elsewhere",
       [](const fs::path& f) {
         const fs::path other = f.parent_path().parent_path() / "elsewhere";
         SoundCache(other).render("tone", recipeOf(kTone));
         fs::remove(f);
         fs::create_symlink(other / f.filename(), f);
       }},
  };
  for (const auto& d : damages) {
    SCOPED_TRACE(d.what);
    cache.render("tone", tone);
    d.apply(file);
    EXPECT_EQ(cache.render("tone", tone).samples, made.samples);
    EXPECT_FALSE(fs::is_symlink(file));
    plant(cache, "tone", tone, {0.5f});
    EXPECT_EQ(cache.render("tone", tone).samples, std::vector<float>{0.5f}) << "mended";
    fs::remove(file);
  }
  EXPECT_EQ(SoundCache().render("tone", tone).samples, made.samples) << "no folder: synthesised";
}

// The window's mixer renders an effect when it first plays, through the bank's kept sounds: a
// later start reads it.
TEST(SoundCache, TheMixerKeepsWhatItRenders) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  testing_support::TempDir dir("ironmire-sound-cache");
  std::vector<std::string> errors;
  SoundBank bank = SoundBank::fromJson(
      nlohmann::json::parse(std::string(R"({"sounds": {"shot": )") + kTone + "}}"), "sounds.json",
      errors, SoundBank::Synthesis::kOnFirstPlay);
  ASSERT_TRUE(errors.empty()) << errors.front();
  bank.keepRenderedIn(dir.path() / "sounds");
  SdlAudio audio(bank);
  ASSERT_TRUE(audio.ok()) << audio.error();
  const VoiceId v = audio.play("shot", false, 0);
  ASSERT_NE(v, 0u);
  for (int i = 0; i < 300 && !audio.isReady("shot"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    audio.update(10);
  }
  ASSERT_TRUE(audio.isReady("shot"));
  const SoundCache kept(dir.path() / "sounds");
  EXPECT_TRUE(fs::is_regular_file(kept.files().fileFor("shot")));
  EXPECT_EQ(kept.render("shot", recipeOf(kTone)).samples, synthesise(recipeOf(kTone)).samples);
}

}  // namespace
}  // namespace engine
