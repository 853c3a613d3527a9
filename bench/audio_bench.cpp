// Audio at start-up: loading the sound recipes (every effect synthesised at once) and the music
// (recipes only), and what the menu theme costs to synthesise when it first plays.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/audio/sound_bank.hpp"
#include "engine/audio/synth.hpp"

namespace engine {
namespace {

const std::filesystem::path kAssets = IRONMIRE_ASSETS;

void BM_LoadSounds(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> errors;
    benchmark::DoNotOptimize(SoundBank::load(kAssets / "sounds.json", errors));
  }
}
BENCHMARK(BM_LoadSounds)->Unit(benchmark::kMillisecond);

void BM_LoadMusicOnDemand(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> errors;
    benchmark::DoNotOptimize(
        SoundBank::load(kAssets / "music.json", errors, SoundBank::Synthesis::kOnDemand));
  }
}
BENCHMARK(BM_LoadMusicOnDemand)->Unit(benchmark::kMillisecond);

void BM_SynthesiseMenuTheme(benchmark::State& state) {
  std::vector<std::string> errors;
  const SoundBank music =
      SoundBank::load(kAssets / "music.json", errors, SoundBank::Synthesis::kOnDemand);
  const synth::Recipe* theme = music.onDemand("mus_menu_theme");
  if (!theme) {
    state.SkipWithError("assets/music.json has no mus_menu_theme");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(synthesise(*theme));
}
BENCHMARK(BM_SynthesiseMenuTheme)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine
