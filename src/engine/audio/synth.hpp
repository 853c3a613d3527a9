// Synthesiser: turns a sound recipe (JSON) into mono float PCM at 44100 Hz, deterministically.
// Owns the recipe format (layers of oscillators with envelopes, sweeps, filters, drive, crush;
// note patterns for music) and its validation; knows nothing of devices or sound names.
//
// Recipe (every key optional unless said; times in ms, frequencies in Hz):
//   { "gain": 0.6, "seed": 7, "lengthMs": 7875, "wrap": true,
//     "layers": [ LAYER, ... ],
//     "bpm": 120, "stepBeats": 0.25, "transpose": 0,
//     "tracks": [ { "instrument": LAYER or [LAYER, ...], "notes": "C4 E4 G4 - | C4+E4 ~ - -",
//                   "stepBeats": 0.5, "stepMs": 250, "gain": 0.5, "transpose": -12,
//                   "startMs": 0, "repeat": 2 }, ... ] }
//   A recipe needs layers, tracks or both. "lengthMs" fixes the length (default: until the last
//   layer or note has rung out); with "wrap" the tail past it is folded onto the start, so the
//   sound loops seamlessly. "seed" fixes the noise (default: drawn from the recipe's own text).
//   LAYER: { "osc": "sine"|"square"|"saw"|"triangle"|"white"|"brown" (required),
//            "hz": 440 or [start, end], "sweepMs": 60, "sweep": "exp"|"linear",
//            "ratio": 1 or [start, end], "gain": 1, "startMs": 0,
//            "attackMs": 1, "decayMs": 80, "sustain": 0, "sustainMs": 0, "releaseMs": 0,
//            "curve": "exp"|"linear", "duty": 0.5, "vibrato": { "hz": 5, "cents": 15 },
//            "drive": 0, "crush": { "bits": 8, "hz": 11025 },
//            "filter": FILTER or [FILTER, ...] }
//     Envelope: attack rises linearly to 1, decay falls to "sustain". With sustain 0 the layer
//     is a one-shot of attackMs + decayMs. With sustain > 0 it holds for "sustainMs" (in a track:
//     for the note's length), then releases over "releaseMs" (at least 3 ms, against clicks).
//     Tonal layers sweep from start to end "hz" over "sweepMs" (default: the whole layer). Noise
//     takes "hz" as the rate of fresh random values (default: every sample). In a track's
//     instrument a tonal layer's pitch is the note's × "ratio" and has no "hz"; noise ignores
//     the note. Order: oscillator × envelope → drive (tanh) → crush → filters → × gain.
//   FILTER: { "type": "lowpass"|"highpass"|"bandpass", "hz": 1200 or [start, end], "q": 0.707 }
//   Notes: C4, F#3, Bb2 (A4 = 440 Hz); "-" rest; "~" holds the previous note one more step;
//   "C4+E4+G4" a chord; "|" is a bar line for the reader and takes no time. A step lasts
//   "stepMs", else "stepBeats" (the track's, else the recipe's) at "bpm".
//   Any object may carry "about": a note for the reader. Unknown keys are faults (typos).
// The result never leaves [-kSynthCeiling, kSynthCeiling]: a soft limiter bends peaks above
// kSynthKnee towards the ceiling instead of clipping them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine {

inline constexpr int kSynthSampleRate = 44100;
inline constexpr double kSynthKnee = 0.7;      // the limiter leaves samples below this alone
inline constexpr double kSynthCeiling = 0.95;  // and never lets one reach past this

struct Pcm {
  int sampleRate = kSynthSampleRate;
  std::vector<float> samples;  // mono
  int durationMs() const;      // to the nearest ms
};

namespace synth {

enum class Wave { kSine, kSquare, kSaw, kTriangle, kWhite, kBrown };
enum class FilterKind { kLowPass, kHighPass, kBandPass };
enum class Curve { kExp, kLinear };

struct Filter {
  FilterKind kind = FilterKind::kLowPass;
  double startHz = 1000.0, endHz = 1000.0;  // swept exponentially over the layer
  double q = 0.7071;
};

struct Layer {
  Wave wave = Wave::kSine;
  double startHz = 440.0, endHz = 440.0;    // noise: 0 means a fresh value every sample
  double startRatio = 1.0, endRatio = 1.0;  // in an instrument: × the note's frequency
  double sweepMs = -1.0;                    // < 0: the layer's whole length
  Curve sweep = Curve::kExp;
  double gain = 1.0;
  double startMs = 0.0;
  double attackMs = 1.0, decayMs = 0.0, sustain = 0.0, sustainMs = 0.0, releaseMs = 0.0;
  Curve curve = Curve::kExp;
  double duty = 0.5;
  double vibratoHz = 0.0, vibratoCents = 0.0;
  double drive = 0.0;
  int crushBits = 0;     // 0: no quantising
  double crushHz = 0.0;  // 0: no sample-and-hold
  std::vector<Filter> filters;

  bool noise() const { return wave == Wave::kWhite || wave == Wave::kBrown; }
  // Milliseconds from the layer's start to silence, for a gate (note length) of `gateMs`.
  double lengthMs(double gateMs) const;
  double oneShotGateMs() const { return attackMs + decayMs + sustainMs; }
};

struct Note {
  double startMs = 0.0;
  double gateMs = 0.0;     // how long the key is held
  std::vector<double> hz;  // one per chord tone
};

struct Track {
  std::vector<Layer> instrument;
  std::vector<Note> notes;  // already laid out in time, repeats included
  double gain = 1.0;
};

struct Recipe {
  double gain = 1.0;
  std::uint64_t seed = 0;
  std::vector<Layer> layers;
  std::vector<Track> tracks;
  double lengthMs = -1.0;  // < 0: until everything has rung out
  bool wrap = false;
  double naturalLengthMs() const;  // until the last layer or note has rung out
  // The length synthesise() gives this recipe, to the nearest ms, without rendering it: exact
  // when "lengthMs" is fixed; else the natural length, which the render may end a few samples
  // short of where only silence was left.
  int durationMs() const;
};

}  // namespace synth

struct ParsedRecipe {
  synth::Recipe recipe;
  std::string error;  // empty when the recipe is sound; else e.g. "unknown oscillator 'sinus'"
  bool ok() const { return error.empty(); }
};

// Reads and checks a recipe; never throws. A fault names itself and where it sits:
// "unknown oscillator 'sinus' (layer 2)", "unknown note 'H4' (track 1, step 3)".
ParsedRecipe parseRecipe(const nlohmann::json& recipe);

Pcm synthesise(const synth::Recipe& recipe);
// An invalid recipe gives an empty Pcm; parseRecipe says why.
Pcm synthesise(const nlohmann::json& recipe);

// Frequency of a note name such as "A4" (440), "C#3", "Bb2"; 0 when it is no note.
double noteHz(std::string_view name);

}  // namespace engine
