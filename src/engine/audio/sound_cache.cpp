// SoundCache: a sound's samples as one entry of the cache files, the header's fields its sample
// rate and sample count; the payload is the mono float samples.
#include "engine/audio/sound_cache.hpp"

#include <cstring>
#include <string>
#include <vector>

namespace engine {
namespace {

constexpr char kMagic[] = "IRMSND01";

#ifndef IRONMIRE_SYNTH_SOURCE
#error "the build names the synthesiser's sources (IRONMIRE_SYNTH_SOURCE, CMakeLists.txt)"
#endif
// The hashes of synth.cpp and synth.hpp, from the build, and the compiler that built them:
// samples made by another synthesiser are made again.
constexpr std::string_view kSynthBuild = IRONMIRE_SYNTH_SOURCE " " __VERSION__;

// Feeds every value of a recipe into one hash, with the counts of its lists, so no two recipes
// that differ in any value share a key.
class KeyOf {
 public:
  std::uint64_t key = 0;

  void text(std::string_view s) {
    key = hashBytes({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}, key);
  }
  template <class T>
  void number(T v) {
    std::uint8_t b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    key = hashBytes(b, key);
  }
  void layer(const synth::Layer& l) {
    for (double v : {l.startHz, l.endHz, l.startRatio, l.endRatio, l.sweepMs, l.gain, l.startMs,
                     l.attackMs, l.decayMs, l.sustain, l.sustainMs, l.releaseMs, l.duty,
                     l.vibratoHz, l.vibratoCents, l.drive, l.crushHz})
      number(v);
    number(static_cast<int>(l.wave));
    number(static_cast<int>(l.sweep));
    number(static_cast<int>(l.curve));
    number(l.crushBits);
    number(l.filters.size());
    for (const synth::Filter& f : l.filters) {
      number(static_cast<int>(f.kind));
      number(f.startHz);
      number(f.endHz);
      number(f.q);
    }
  }
  void recipe(const synth::Recipe& r) {
    number(r.gain);
    number(r.seed);
    number(r.lengthMs);
    number(r.wrap);
    number(r.layers.size());
    for (const synth::Layer& l : r.layers) layer(l);
    number(r.tracks.size());
    for (const synth::Track& t : r.tracks) {
      number(t.gain);
      number(t.instrument.size());
      for (const synth::Layer& l : t.instrument) layer(l);
      number(t.notes.size());
      for (const synth::Note& n : t.notes) {
        number(n.startMs);
        number(n.gateMs);
        number(n.hz.size());
        for (double hz : n.hz) number(hz);
      }
    }
  }
};

}  // namespace

SoundCache::SoundCache(std::filesystem::path dir)
    : files_(std::move(dir), kMagic, ".pcm", "sound-") {}

std::uint64_t SoundCache::keyOf(const synth::Recipe& recipe) {
  KeyOf k;
  k.text(kSynthBuild);
  k.recipe(recipe);
  return k.key;
}

Pcm SoundCache::render(std::string_view name, const synth::Recipe& recipe) const {
  if (!files_.enabled()) return synthesise(recipe);
  const std::uint64_t key = keyOf(recipe);
  Pcm pcm;
  const bool hit =
      files_.read(name, key, [&](const CacheFiles::Fields& fields, std::uint64_t bytes) {
        std::vector<std::span<std::uint8_t>> parts;
        if (fields[0] != static_cast<std::uint32_t>(kSynthSampleRate) || fields[2] != 0 ||
            fields[3] != 0 || bytes != static_cast<std::uint64_t>(fields[1]) * sizeof(float))
          return parts;
        pcm.sampleRate = kSynthSampleRate;
        pcm.samples.resize(fields[1]);
        parts.emplace_back(reinterpret_cast<std::uint8_t*>(pcm.samples.data()),
                           pcm.samples.size() * sizeof(float));
        return parts;
      });
  if (hit) return pcm;
  pcm = synthesise(recipe);
  // An empty render (a recipe of silence) is as quick to make again as to read.
  if (!pcm.samples.empty() && pcm.samples.size() <= UINT32_MAX) {
    const std::span<const std::uint8_t> bytes(
        reinterpret_cast<const std::uint8_t*>(pcm.samples.data()),
        pcm.samples.size() * sizeof(float));
    const std::span<const std::uint8_t> parts[] = {bytes};
    files_.write(name, key,
                 {static_cast<std::uint32_t>(pcm.sampleRate),
                  static_cast<std::uint32_t>(pcm.samples.size()), 0, 0},
                 parts);
  }
  return pcm;
}

}  // namespace engine
