// Audio at start-up: loading the sound recipes (every effect synthesised at once) and the music
// (recipes only), and what the menu theme costs to synthesise when it first plays; in battle, what
// a phrase costs to synthesise (on a worker, ahead of its phrase) and what a phrase boundary costs
// the game's thread on the mixer once the set is ready.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/sound_bank.hpp"
#include "engine/audio/synth.hpp"
#include "engine/backend/sdl/sdl_audio.hpp"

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

// The quietest and the fullest phrase of the first campaigns' set.
void BM_SynthesiseBattlePhrase(benchmark::State& state) {
  std::vector<std::string> errors;
  const SoundBank music =
      SoundBank::load(kAssets / "music.json", errors, SoundBank::Synthesis::kOnDemand);
  const char* name = state.range(0) == 0 ? "mus_front_beforeTrench1" : "mus_front_trench5";
  const synth::Recipe* phrase = music.onDemand(name);
  if (!phrase) {
    state.SkipWithError("assets/music.json lacks a battle phrase");
    return;
  }
  state.SetLabel(name);
  for (auto _ : state) benchmark::DoNotOptimize(synthesise(*phrase));
}
BENCHMARK(BM_SynthesiseBattlePhrase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One phrase boundary as the music controller makes it (the piece stops, the next starts) on the
// real mixer, with the set kept ready: the game thread's whole share of changing the music.
void BM_PhraseBoundaryOnTheMixer(benchmark::State& state) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::vector<std::string> errors;
  const SoundBank music =
      SoundBank::load(kAssets / "music.json", errors, SoundBank::Synthesis::kOnDemand);
  SdlAudio audio(music);
  if (!audio.ok()) {
    state.SkipWithError(audio.error().c_str());
    return;
  }
  const std::vector<std::string> pieces = {"mus_front_trench1", "mus_front_trench2",
                                           "mus_front_lostTrench23"};
  for (const std::string& p : pieces) audio.keepReady(p, true);
  for (int i = 0; i < 300; ++i) {  // the workers make the set: at most a few seconds
    audio.update(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::size_t n = 0, started = 0;
  for (auto _ : state) {
    audio.stopAll(pieces[n % pieces.size()]);
    ++n;
    started += audio.play(pieces[n % pieces.size()], true, 100) != 0 ? 1 : 0;
    audio.update(33);
  }
  state.counters["started"] = benchmark::Counter(static_cast<double>(started) / double(n));
  for (const std::string& p : pieces) audio.keepReady(p, false);
}
BENCHMARK(BM_PhraseBoundaryOnTheMixer)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace engine
