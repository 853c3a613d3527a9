// Synthesiser: recipe parsing and validation, then rendering (see synth.hpp for the format).
#include "engine/audio/synth.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <sstream>
#include <utility>

namespace engine {

using nlohmann::json;

// Turns a JSON recipe into PCM in two stages. parseRecipe() walks the document through one Reader,
// which records the first error and where it lay, and gives back either a filled recipe or that
// error. synthesise() then sizes one mix buffer from the recipe's natural and fixed lengths, lets
// renderLayer() add each layer and each note of the tracks to it, and finally wraps, cuts or trims
// the mix and limits it to floats. The length formulas serve both the duration queries and the
// renderer, so the two must change together.
int Pcm::durationMs() const {
  if (sampleRate <= 0) return 0;
  const auto n = static_cast<long long>(samples.size());
  return static_cast<int>((n * 1000 + sampleRate / 2) / sampleRate);
}

namespace synth {

namespace {
constexpr double kMinReleaseMs = 3.0;  // a sustained note never stops dead
constexpr double kFilterTailMs = 5.0;  // a filter rings a little after its input ends
}  // namespace

// With no sustain the layer is a one-shot of attack plus decay and the gate is ignored. Otherwise
// the release follows the gate: a gate of 200 ms, a release of 0 and one filter give 200 + 3 + 5 =
// 208 ms.
double Layer::lengthMs(double gateMs) const {
  const double tail = filters.empty() ? 0.0 : kFilterTailMs;
  if (sustain <= 0.0) return attackMs + decayMs + tail;
  return gateMs + std::max(releaseMs, kMinReleaseMs) + tail;
}

// The end of whatever sounds last, not a sum, since layers and notes overlap. A note's layers are
// offset by both the note's start and their own.
double Recipe::naturalLengthMs() const {
  double endMs = 0.0;
  for (const Layer& l : layers) endMs = std::max(endMs, l.startMs + l.lengthMs(l.oneShotGateMs()));
  for (const Track& t : tracks)
    for (const Note& n : t.notes)
      for (const Layer& l : t.instrument)
        endMs = std::max(endMs, n.startMs + l.startMs + l.lengthMs(n.gateMs));
  return endMs;
}

int Recipe::durationMs() const {
  // The sample count synthesise() makes, rounded to ms as Pcm::durationMs() rounds it.
  const bool fixed = lengthMs >= 0.0;
  long long count =
      std::llround((fixed ? lengthMs : naturalLengthMs()) * kSynthSampleRate / 1000.0);
  // Matches the floor of one sample that synthesise() puts on a fixed length.
  if (fixed) count = std::max(1LL, count);
  return static_cast<int>((count * 1000 + kSynthSampleRate / 2) / kSynthSampleRate);
}

}  // namespace synth

// ---------------------------------------------------------------------------------------------
// Parsing

namespace {

using synth::Curve;
using synth::FilterKind;
using synth::Wave;

constexpr double kMaxLengthMs = 600000.0;  // ten minutes: past this a recipe is a typo
constexpr double kMaxGain = 16.0;

std::string show(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

// FNV-1a over the bytes. parseRecipe() seeds recipes that give no seed with it, so a change here
// would change the noise in all of those.
std::uint64_t fnv1a(std::string_view text) {
  std::uint64_t h = 14695981039346656037ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

// Collects the first fault with the place it was found; every read after a fault is a no-op.
class Reader {
 public:
  std::string error;

  // Names the place being parsed for as long as it is in scope, so nested places build a path.
  // Copying is deleted because each copy would pop an entry it had not pushed.
  class Where {
   public:
    Where(Reader& r, std::string place) : r_(r) { r_.where_.push_back(std::move(place)); }
    ~Where() { r_.where_.pop_back(); }
    Where(const Where&) = delete;
    Where& operator=(const Where&) = delete;

   private:
    Reader& r_;
  };

  bool ok() const { return error.empty(); }

  // Returns false in every case, so a caller can report and leave with one return. Later errors do
  // not replace the first, and the open places are appended, as in "missing 'hz' (layer 2, filter
  // 1)".
  bool fail(const std::string& what) {
    if (!ok()) return false;
    error = what;
    if (!where_.empty()) {
      error += " (";
      for (std::size_t i = 0; i < where_.size(); ++i) error += (i ? ", " : "") + where_[i];
      error += ")";
    }
    return false;
  }

  bool object(const json& j, std::string_view what) {
    return j.is_object() || fail(std::string(what) + " is not an object");
  }

  bool keys(const json& obj, std::initializer_list<std::string_view> allowed) {
    for (const auto& [key, value] : obj.items()) {
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end())
        return fail("unknown key '" + key + "'");
    }
    return ok();
  }

  // An absent key is no error and leaves `out` alone, so the value it held before the call acts as
  // the default. The other readers of optional keys work the same way.
  bool number(const json& obj, const char* key, double& out, double lo, double hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return ok();
    if (!it->is_number()) return fail(std::string("'") + key + "' must be a number");
    return inRange(key, it->get<double>(), out, lo, hi);
  }

  bool integer(const json& obj, const char* key, int& out, int lo, int hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return ok();
    // A number written as 4.0 is stored as floating point by the JSON library and is refused here.
    if (!it->is_number_integer()) return fail(std::string("'") + key + "' must be a whole number");
    // Read wide and range-checked before narrowing, so a number too large for int is reported
    // instead of being cut down.
    const auto v = it->get<long long>();
    if (v < lo || v > hi) {
      return fail(std::string("'") + key + "' is " + std::to_string(v) + ", outside " +
                  std::to_string(lo) + ".." + std::to_string(hi));
    }
    out = static_cast<int>(v);
    return ok();
  }

  // A number, or [start, end] for a sweep.
  bool sweep(const json& obj, const char* key, double& start, double& end, double lo, double hi) {
    auto it = obj.find(key);
    if (it == obj.end()) return ok();
    if (it->is_number()) {
      if (!inRange(key, it->get<double>(), start, lo, hi)) return false;
      // Equal ends mean no sweep to renderLayer(): a plain 440 becomes 440 to 440.
      end = start;
      return true;
    }
    if (it->is_array() && it->size() == 2 && (*it)[0].is_number() && (*it)[1].is_number()) {
      return inRange(key, (*it)[0].get<double>(), start, lo, hi) &&
             inRange(key, (*it)[1].get<double>(), end, lo, hi);
    }
    return fail(std::string("'") + key + "' must be a number or [start, end]");
  }

  template <class E>
  bool choice(const json& obj, const char* key, std::string_view what, E& out,
              std::initializer_list<std::pair<std::string_view, E>> names) {
    auto it = obj.find(key);
    if (it == obj.end()) return ok();
    if (!it->is_string()) return fail(std::string("'") + key + "' must be a name");
    const std::string name = it->get<std::string>();
    for (const auto& [n, e] : names) {
      if (n == name) {
        out = e;
        return true;
      }
    }
    return fail("unknown " + std::string(what) + " '" + name + "'");
  }

 private:
  bool inRange(const char* key, double v, double& out, double lo, double hi) {
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    // `out` is set only after the check passes.
    if (!(v >= lo && v <= hi)) {
      return fail(std::string("'") + key + "' is " + show(v) + ", outside " + show(lo) + ".." +
                  show(hi));
    }
    out = v;
    return true;
  }

  std::vector<std::string> where_;
};

// The lower limit of 10 on 'hz' also protects renderLayer(), which divides the end frequency by
// the start.
bool parseFilter(Reader& r, const json& j, synth::Filter& f) {
  if (!r.object(j, "filter") || !r.keys(j, {"about", "type", "hz", "q"})) return false;
  if (!j.contains("type")) return r.fail("missing 'type'");
  if (!j.contains("hz")) return r.fail("missing 'hz'");
  return r.choice(j, "type", "filter", f.kind,
                  {{"lowpass", FilterKind::kLowPass},
                   {"highpass", FilterKind::kHighPass},
                   {"bandpass", FilterKind::kBandPass}}) &&
         r.sweep(j, "hz", f.startHz, f.endHz, 10.0, 20000.0) && r.number(j, "q", f.q, 0.1, 40.0);
}

// `inInstrument` decides where the pitch comes from. A layer of a sound must give 'hz', while one
// in an instrument takes the note's pitch times 'ratio' and may not give 'hz'. Noise may give 'hz'
// in either place.
bool parseLayer(Reader& r, const json& j, bool inInstrument, synth::Layer& l) {
  if (!r.object(j, "layer") ||
      !r.keys(j, {"about", "osc", "hz", "sweepMs", "sweep", "ratio", "gain", "startMs", "attackMs",
                  "decayMs", "sustain", "sustainMs", "releaseMs", "curve", "duty", "vibrato",
                  "drive", "crush", "filter"}))
    return false;
  if (!j.contains("osc")) return r.fail("missing 'osc'");
  if (!r.choice(j, "osc", "oscillator", l.wave,
                {{"sine", Wave::kSine},
                 {"square", Wave::kSquare},
                 {"saw", Wave::kSaw},
                 {"triangle", Wave::kTriangle},
                 {"white", Wave::kWhite},
                 {"brown", Wave::kBrown}}))
    return false;

  if (l.noise()) {
    // Noise without 'hz' keeps 0, which renderLayer() takes as a fresh random value for every
    // sample.
    l.startHz = l.endHz = 0.0;
    if (!r.sweep(j, "hz", l.startHz, l.endHz, 1.0, 44100.0)) return false;
    if (j.contains("ratio")) return r.fail("'ratio' has no meaning for noise");
  } else if (inInstrument) {
    if (j.contains("hz"))
      return r.fail("'hz' has no place in an instrument: the note sets the pitch (use 'ratio')");
    if (!r.sweep(j, "ratio", l.startRatio, l.endRatio, 0.01, 64.0)) return false;
  } else {
    if (!j.contains("hz")) return r.fail("missing 'hz'");
    if (j.contains("ratio")) return r.fail("'ratio' belongs in an instrument; a sound uses 'hz'");
    if (!r.sweep(j, "hz", l.startHz, l.endHz, 1.0, 20000.0)) return false;
  }
  if (j.contains("duty") && l.wave != Wave::kSquare) return r.fail("'duty' is for square waves");

  // The chain stops at the first reader that returns false. Absent keys keep the defaults of the
  // Layer.
  if (!r.number(j, "sweepMs", l.sweepMs, 0.0, kMaxLengthMs) ||
      !r.choice(j, "sweep", "sweep", l.sweep, {{"exp", Curve::kExp}, {"linear", Curve::kLinear}}) ||
      !r.number(j, "gain", l.gain, 0.0, kMaxGain) ||
      !r.number(j, "startMs", l.startMs, 0.0, kMaxLengthMs) ||
      !r.number(j, "attackMs", l.attackMs, 0.0, kMaxLengthMs) ||
      !r.number(j, "decayMs", l.decayMs, 0.0, kMaxLengthMs) ||
      !r.number(j, "sustain", l.sustain, 0.0, 1.0) ||
      !r.number(j, "sustainMs", l.sustainMs, 0.0, kMaxLengthMs) ||
      !r.number(j, "releaseMs", l.releaseMs, 0.0, kMaxLengthMs) ||
      !r.choice(j, "curve", "curve", l.curve, {{"exp", Curve::kExp}, {"linear", Curve::kLinear}}) ||
      !r.number(j, "duty", l.duty, 0.01, 0.99) || !r.number(j, "drive", l.drive, 0.0, 100.0))
    return false;

  if (auto it = j.find("vibrato"); it != j.end()) {
    Reader::Where w(r, "vibrato");
    if (!r.object(*it, "vibrato") || !r.keys(*it, {"about", "hz", "cents"}) ||
        !r.number(*it, "hz", l.vibratoHz, 0.01, 50.0) ||
        !r.number(*it, "cents", l.vibratoCents, 0.0, 1200.0))
      return false;
  }
  if (auto it = j.find("crush"); it != j.end()) {
    Reader::Where w(r, "crush");
    if (!r.object(*it, "crush") || !r.keys(*it, {"about", "bits", "hz"}) ||
        !r.integer(*it, "bits", l.crushBits, 1, 16) ||
        !r.number(*it, "hz", l.crushHz, 100.0, 44100.0))
      return false;
  }
  if (auto it = j.find("filter"); it != j.end()) {
    if (it->is_array()) {
      for (std::size_t i = 0; i < it->size(); ++i) {
        Reader::Where w(r, "filter " + std::to_string(i + 1));
        // The filter is parsed in place in the list. If it fails, the half-filled entry stays
        // behind until parseRecipe() discards the whole recipe.
        if (!parseFilter(r, (*it)[i], l.filters.emplace_back())) return false;
      }
    } else if (!parseFilter(r, *it, l.filters.emplace_back())) {
      return false;
    }
  }
  // Only one-shots can end up with no length. A layer with sustain passes whatever its times are,
  // because its release lasts at least kMinReleaseMs.
  if (l.sustain <= 0.0 && l.attackMs + l.decayMs <= 0.0)
    return r.fail("the layer has no length: give 'decayMs', or 'sustain' with 'sustainMs'");
  return true;
}

// Lays a pattern such as "C4 E4 ~ - | G4+C5" out as timed notes.
bool parseNotes(Reader& r, const std::string& text, double stepMs, double startMs, int repeat,
                double transpose, std::vector<synth::Note>& out) {
  // One entry for each word except bars, held steps included, so that a step's index gives its
  // start time.
  struct Step {
    std::vector<double> hz;  // empty: rest
    int holdSteps = 0;       // 0 on rests and on steps held from an earlier one
  };
  std::vector<Step> steps;
  std::istringstream words(text);
  std::string word;
  int lastNote = -1;  // the step a "~" extends
  // Twelve semitones double the frequency: a transpose of 12 gives 2, and -12 gives 0.5.
  const double shift = std::exp2(transpose / 12.0);
  while (words >> word) {
    // A bar is skipped without touching lastNote, so a note can be held across it.
    if (word == "|") continue;
    Reader::Where w(r, "step " + std::to_string(steps.size() + 1));
    if (word == "-") {
      steps.emplace_back();
      lastNote = -1;
    } else if (word == "~") {
      // True at the start of the pattern and after a rest, where there is no sounding note to
      // extend.
      if (lastNote < 0) return r.fail("'~' holds no note");
      // Lengthens the note through its index, since a pointer into `steps` could dangle once the
      // vector grows. The empty step added next keeps the later notes on time.
      ++steps[static_cast<std::size_t>(lastNote)].holdSteps;
      steps.emplace_back();
    } else {
      Step s;
      s.holdSteps = 1;
      std::size_t from = 0;
      // The bound is inclusive so that a trailing plus is caught: "C4+" leaves an empty last name,
      // which noteHz() rejects.
      while (from <= word.size()) {
        const std::size_t plus = std::min(word.find('+', from), word.size());
        const std::string name = word.substr(from, plus - from);
        const double hz = noteHz(name);
        if (hz <= 0.0) return r.fail("unknown note '" + name + "'");
        s.hz.push_back(hz * shift);
        from = plus + 1;
      }
      lastNote = static_cast<int>(steps.size());
      steps.push_back(std::move(s));
    }
  }
  if (steps.empty()) return r.fail("'notes' has no steps");
  // At 125 ms a step, "C4 ~ - G4" lasts 500 ms. C4 starts at 0 with a gate of 250, G4 at 375 with
  // a gate of 125, and a repeat begins at 500.
  const double patternMs = stepMs * static_cast<double>(steps.size());
  for (int rep = 0; rep < repeat; ++rep) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (steps[i].holdSteps == 0) continue;
      out.push_back({startMs + rep * patternMs + static_cast<double>(i) * stepMs,
                     steps[i].holdSteps * stepMs, steps[i].hz});
    }
  }
  return true;
}

// `stepBeats` comes by value, so a track that overrides it does not affect the next one.
// Transposes add up instead: 12 on the recipe and -5 on the track give 7 semitones.
bool parseTrack(Reader& r, const json& j, double bpm, double stepBeats, double transpose,
                synth::Track& t) {
  if (!r.object(j, "track") || !r.keys(j, {"about", "instrument", "notes", "stepBeats", "stepMs",
                                           "gain", "transpose", "startMs", "repeat"}))
    return false;
  auto inst = j.find("instrument");
  if (inst == j.end()) return r.fail("missing 'instrument'");
  if (inst->is_array()) {
    if (inst->empty()) return r.fail("'instrument' has no layers");
    for (std::size_t i = 0; i < inst->size(); ++i) {
      Reader::Where w(r, "instrument layer " + std::to_string(i + 1));
      if (!parseLayer(r, (*inst)[i], true, t.instrument.emplace_back())) return false;
    }
  } else {
    Reader::Where w(r, "instrument");
    if (!parseLayer(r, *inst, true, t.instrument.emplace_back())) return false;
  }
  auto notes = j.find("notes");
  if (notes == j.end()) return r.fail("missing 'notes'");
  if (!notes->is_string()) return r.fail("'notes' must be a text such as \"C4 E4 G4 -\"");

  double stepMs = 0.0, startMs = 0.0, ownTranspose = 0.0;
  int repeat = 1;
  if (!r.number(j, "stepBeats", stepBeats, 0.001, 64.0) ||
      !r.number(j, "stepMs", stepMs, 1.0, 60000.0) || !r.number(j, "gain", t.gain, 0.0, kMaxGain) ||
      !r.number(j, "transpose", ownTranspose, -48.0, 48.0) ||
      !r.number(j, "startMs", startMs, 0.0, kMaxLengthMs) ||
      !r.integer(j, "repeat", repeat, 1, 1000))
    return false;
  // Zero means 'stepMs' was not given, as the smallest accepted value is 1. The step then follows
  // the tempo: at 120 beats a minute, 0.25 beats is 60000 / 120 * 0.25 = 125 ms. A given 'stepMs'
  // wins over 'stepBeats'.
  if (stepMs <= 0.0) stepMs = 60000.0 / bpm * stepBeats;
  return parseNotes(r, notes->get<std::string>(), stepMs, startMs, repeat, transpose + ownTranspose,
                    t.notes);
}

}  // namespace

// Gives back a complete recipe or an error, not a mixture. The top-level values are read first
// because the tracks need the tempo, step and transpose.
ParsedRecipe parseRecipe(const json& j) {
  ParsedRecipe out;
  Reader r;
  synth::Recipe& rec = out.recipe;
  double bpm = 120.0, stepBeats = 0.25, transpose = 0.0;
  if (r.object(j, "the recipe") &&
      r.keys(j, {"about", "gain", "seed", "layers", "tracks", "bpm", "stepBeats", "transpose",
                 "lengthMs", "wrap"}) &&
      r.number(j, "gain", rec.gain, 0.0, kMaxGain) && r.number(j, "bpm", bpm, 20.0, 400.0) &&
      r.number(j, "stepBeats", stepBeats, 0.001, 64.0) &&
      r.number(j, "transpose", transpose, -48.0, 48.0) &&
      r.number(j, "lengthMs", rec.lengthMs, 1.0, kMaxLengthMs)) {
    if (auto it = j.find("seed"); it != j.end()) {
      // A parsed non-negative number is stored as unsigned. The signed branch serves documents
      // built in code, where a positive value may have a signed type.
      if (it->is_number_unsigned())
        rec.seed = it->get<std::uint64_t>();
      else if (it->is_number_integer() && it->get<long long>() >= 0)
        rec.seed = it->get<std::uint64_t>();
      else
        r.fail("'seed' must be a whole number, 0 or more");
    } else {
      // The hash covers the whole recipe text, so an edit to any part of it, 'about' included,
      // gives different noise, while an unchanged recipe sounds the same on every run. The replace
      // handler stops dump() from throwing on invalid UTF-8.
      rec.seed = fnv1a(j.dump(-1, ' ', false, json::error_handler_t::replace));
    }
    if (auto it = j.find("wrap"); r.ok() && it != j.end()) {
      if (!it->is_boolean())
        r.fail("'wrap' must be true or false");
      else if (it->get<bool>() && rec.lengthMs < 0.0)
        r.fail("'wrap' needs 'lengthMs'");
      else
        rec.wrap = it->get<bool>();
    }
    auto layers = j.find("layers");
    auto tracks = j.find("tracks");
    if (r.ok() && layers == j.end() && tracks == j.end())
      r.fail("the recipe has neither 'layers' nor 'tracks'");
    if (r.ok() && layers != j.end() && (!layers->is_array() || layers->empty()))
      r.fail("'layers' must be a list of layers");
    if (r.ok() && tracks != j.end() && (!tracks->is_array() || tracks->empty()))
      r.fail("'tracks' must be a list of tracks");
    if (r.ok() && layers != j.end()) {
      for (std::size_t i = 0; i < layers->size() && r.ok(); ++i) {
        Reader::Where w(r, "layer " + std::to_string(i + 1));
        parseLayer(r, (*layers)[i], false, rec.layers.emplace_back());
      }
    }
    if (r.ok() && tracks != j.end()) {
      for (std::size_t i = 0; i < tracks->size() && r.ok(); ++i) {
        Reader::Where w(r, "track " + std::to_string(i + 1));
        parseTrack(r, (*tracks)[i], bpm, stepBeats, transpose, rec.tracks.emplace_back());
      }
    }
    // Checked once all layers and notes are known and before any rendering, because synthesise()
    // allocates its buffer from this length.
    if (r.ok() && rec.naturalLengthMs() > kMaxLengthMs)
      r.fail("the sound lasts longer than ten minutes");
  }
  if (!r.ok()) {
    // Drops whatever was parsed before the error.
    out.recipe = {};
    out.error = r.error;
  }
  return out;
}

// Reads a capital letter, an optional # or b, an optional minus and a single octave digit;
// anything else returns 0, which callers take as "not a note". A4 gives 12 * 5 + 9 = 69 and so 440
// Hz.
double noteHz(std::string_view name) {
  if (name.size() < 2) return 0.0;
  static constexpr int kPitch[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = name[0];
  if (letter < 'A' || letter > 'G') return 0.0;
  int semitone = kPitch[letter - 'A'];
  std::size_t i = 1;
  if (name[i] == '#')
    ++semitone, ++i;
  else if (name[i] == 'b')
    --semitone, ++i;
  if (i >= name.size()) return 0.0;
  bool negative = name[i] == '-';
  if (negative) ++i;
  // Exactly one character must be left and it must be a digit. The length test comes first, so a
  // name ending in the minus is refused before name[i] is read.
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '9') return 0.0;
  const int octave = (negative ? -1 : 1) * (name[i] - '0');
  const int midi = 12 * (octave + 1) + semitone;
  return 440.0 * std::exp2((midi - 69) / 12.0);
}

// ---------------------------------------------------------------------------------------------
// Rendering

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr int kFilterUpdateSamples = 32;  // a swept filter re-aims this often

std::size_t toSamples(double ms) {
  return static_cast<std::size_t>(std::llround(ms * kSynthSampleRate / 1000.0));
}

// splitmix64: small, fast and the same on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double signedUnit() {  // uniform in [-1, 1)
    // Keeps the top 53 bits, as many as a double holds exactly, and scales 0..2^53 - 1 to a range
    // that starts at -1 and stops just short of 1.
    return static_cast<double>(next() >> 11) * (2.0 / 9007199254740992.0) - 1.0;
  }

 private:
  std::uint64_t state_;
};

// Derives a separate noise stream for each pair of a and b, so that layers and notes sharing a
// recipe seed do not play identical noise.
std::uint64_t mixSeed(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0) {
  Rng r(seed ^ (a * 0xD1B54A32D192ED03ull) ^ (b * 0x8CB92BA72F3D8DD7ull));
  return r.next();
}

// Falls from 1 at u = 0 to exactly 0 at u = 1.
double fall(double u, Curve curve) {
  if (u >= 1.0) return 0.0;
  if (curve == Curve::kLinear) return 1.0 - u;
  constexpr double k = 5.0;  // about -22 dB half-way: a struck, not a faded, sound
  static const double endLevel = std::exp(-k);
  // Shifted and rescaled so the exponential really reaches 0 at the end, with no step left to
  // click. Half-way it is (0.082 - 0.007) / 0.993, about 0.076.
  return (std::exp(-k * u) - endLevel) / (1.0 - endLevel);
}

// With an attack of 10, a linear decay of 100, a sustain of 0.5, a gate of 200 and a linear
// release of 100, the level is 0.5 at 5 ms, 0.75 at 60 ms and 0.25 at 250 ms.
double envelope(const synth::Layer& l, double ms, double gateMs) {
  auto held = [&](double t) {
    // An attack of 0 never reaches this division, since t is not below it; the decay test works
    // the same way.
    if (t < l.attackMs) return t / l.attackMs;
    t -= l.attackMs;
    if (t < l.decayMs) return l.sustain + (1.0 - l.sustain) * fall(t / l.decayMs, l.curve);
    return l.sustain;
  };
  if (l.sustain <= 0.0) return ms < l.attackMs + l.decayMs ? held(ms) : 0.0;
  if (ms < gateMs) return held(ms);
  const double releaseMs = std::max(l.releaseMs, synth::kMinReleaseMs);
  // The release falls from the level reached at the gate's end, not from the sustain level, so a
  // note let go during its attack does not jump.
  return held(gateMs) * fall((ms - gateMs) / releaseMs, l.curve);
}

// Removes the step of a naive square or saw at a phase wrap (PolyBLEP), against aliasing.
double blep(double t, double dt) {
  // Just after the wrap the correction runs from -1 up to 0, and just before it from 0 up to 1.
  // Subtracted from a saw, that makes both sides of the jump meet at 0.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// A second-order filter: aim() sets the coefficients and run() filters one sample. aim() leaves
// z1_ and z2_ alone, so a sweep can re-aim in the middle of a sound without restarting the filter.
class Biquad {
 public:
  void aim(FilterKind kind, double hz, double q) {
    // Holds the frequency under half the sample rate, so that w stays below pi and alpha stays
    // positive.
    hz = std::clamp(hz, 10.0, 0.45 * kSynthSampleRate);
    const double w = kTwoPi * hz / kSynthSampleRate;
    const double cosW = std::cos(w);
    const double alpha = std::sin(w) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    switch (kind) {
      case FilterKind::kLowPass:
        b0_ = b2_ = (1.0 - cosW) / 2.0 / a0;
        b1_ = (1.0 - cosW) / a0;
        break;
      case FilterKind::kHighPass:
        b0_ = b2_ = (1.0 + cosW) / 2.0 / a0;
        b1_ = -(1.0 + cosW) / a0;
        break;
      case FilterKind::kBandPass:
        b0_ = alpha / a0;
        b1_ = 0.0;
        b2_ = -alpha / a0;
        break;
    }
    a1_ = -2.0 * cosW / a0;
    a2_ = (1.0 - alpha) / a0;
  }
  double run(double x) {  // transposed direct form II
    const double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Adds one layer, starting at sample `offset` of `mix`, sounding from hz0 towards hz1.
void renderLayer(const synth::Layer& l, double hz0, double hz1, double gateMs, std::uint64_t seed,
                 double gain, std::vector<double>& mix, std::size_t offset) {
  const double fs = kSynthSampleRate;
  const double lengthMs = l.lengthMs(gateMs);
  const std::size_t count = toSamples(lengthMs);
  if (offset >= mix.size()) return;
  // Start and length are rounded separately and may together pass the end of the buffer by a
  // sample: half a sample each rounds to 1 + 1, while their sum rounds to 1.
  const std::size_t n = std::min(count, mix.size() - offset);
  // A negative sweepMs means the sweep lasts the whole layer. The floor of one sample avoids
  // dividing by 0, and makes a sweep of 0 ms reach hz1 from the second sample on.
  const double sweepSamples =
      std::max(1.0, (l.sweepMs >= 0.0 ? l.sweepMs : lengthMs) * fs / 1000.0);
  const bool swept = hz0 != hz1;
  const bool expSweep = l.sweep == Curve::kExp && hz0 > 0.0 && hz1 > 0.0;
  // Equal ratios per sample give an even glide in pitch: from 880 to 220 Hz the half-way point is
  // 440, where the linear sweep would be at 550.
  const double stepMul = expSweep ? std::pow(hz1 / hz0, 1.0 / sweepSamples) : 1.0;
  const double stepAdd = (hz1 - hz0) / sweepSamples;

  Rng rng(seed);
  std::vector<Biquad> filters(l.filters.size());
  double hz = hz0;
  // holdPhase starts at 1 so that the crusher takes the very first sample instead of holding the
  // initial 0.
  double phase = 0.0, vibPhase = 0.0, holdPhase = 1.0, held = 0.0;
  double noiseFrom = rng.signedUnit(), noiseTo = rng.signedUnit(), brown = 0.0;
  // Scales the driven signal so that an input of 1 still comes out as 1.
  const double driveNorm = l.drive > 0.0 ? 1.0 / std::tanh(l.drive) : 1.0;
  // Steps on each side of zero: 3 bits give 4, so samples round to quarters. Zero turns the
  // rounding off.
  const double crushSteps = l.crushBits > 0 ? std::exp2(l.crushBits - 1) : 0.0;

  for (std::size_t i = 0; i < n; ++i) {
    const double ms = static_cast<double>(i) * 1000.0 / fs;
    const double env = envelope(l, ms, gateMs);
    double f = hz;
    if (l.vibratoCents > 0.0) {
      // Bends f and not hz, so the vibrato swings around the sweep without building up in it. At
      // 1200 cents the swing is an octave each way.
      f *= std::exp2(l.vibratoCents / 1200.0 * std::sin(kTwoPi * vibPhase));
      vibPhase += l.vibratoHz / fs;
      vibPhase -= std::floor(vibPhase);
    }
    // The cap keeps the two correction zones of blep() from overlapping.
    const double dt = std::min(0.5, f / fs);
    double v = 0.0;
    switch (l.wave) {
      case Wave::kSine:
        v = std::sin(kTwoPi * phase);
        break;
      case Wave::kSquare: {
        v = phase < l.duty ? 1.0 : -1.0;
        // Measures the phase from the falling edge, wrapped into 0..1, so that blep() can smooth
        // this edge just as it does the one at the wrap.
        double fallPhase = phase - l.duty;
        if (fallPhase < 0.0) fallPhase += 1.0;
        v += blep(phase, dt) - blep(fallPhase, dt);
        v -= 2.0 * l.duty - 1.0;  // a narrow pulse carries a DC offset
        break;
      }
      case Wave::kSaw:
        v = 2.0 * phase - 1.0 - blep(phase, dt);
        break;
      case Wave::kTriangle: {
        double p = phase + 0.25;  // starts at 0, rising, like the sine
        p -= std::floor(p);
        v = 1.0 - 4.0 * std::abs(p - 0.5);
        break;
      }
      case Wave::kWhite:
      case Wave::kBrown: {
        double w;
        if (f > 0.0) {  // fresh values at f Hz, joined by straight lines
          w = noiseFrom + (noiseTo - noiseFrom) * phase;
          phase += f / fs;
          if (phase >= 1.0) {
            phase -= std::floor(phase);
            noiseFrom = noiseTo;
            noiseTo = rng.signedUnit();
          }
        } else {
          w = rng.signedUnit();
        }
        if (l.wave == Wave::kBrown) {
          // A running sum that leaks a little each step, so it cannot drift away: with w within
          // -1..1 it stays there too. The factor below makes up for the level lost.
          brown = (brown + 0.02 * w) / 1.02;
          v = brown * 3.5;
        } else {
          v = w;
        }
        break;
      }
    }
    // Noise has already moved its phase above, where a wrap also draws the next random value.
    if (!l.noise()) {
      phase += f / fs;
      phase -= std::floor(phase);
    }
    if (swept && static_cast<double>(i) < sweepSamples) {
      hz = expSweep ? hz * stepMul : hz + stepAdd;
    } else {
      // Lands exactly on the target, dropping any rounding error gathered by the steps.
      hz = hz1;
    }

    double x = v * env;
    // Applied after the envelope, so the distortion eases off as the sound fades.
    if (l.drive > 0.0) x = std::tanh(l.drive * x) * driveNorm;
    // Sample and hold: at a quarter of the sample rate, each value is kept for four samples.
    if (l.crushHz > 0.0) {
      holdPhase += l.crushHz / fs;
      if (holdPhase >= 1.0) {
        holdPhase -= std::floor(holdPhase);
        held = x;
      }
      x = held;
    }
    if (crushSteps > 0.0) x = std::round(x * crushSteps) / crushSteps;
    for (std::size_t k = 0; k < filters.size(); ++k) {
      const synth::Filter& fl = l.filters[k];
      if (i == 0 || (fl.startHz != fl.endHz && i % kFilterUpdateSamples == 0)) {
        // Measured against the layer's full count, not the clipped n. A filter's sweep thus spans
        // the whole layer whatever sweepMs says, and goes by ratio: 200 to 3200 Hz passes 800
        // half-way.
        const double u = static_cast<double>(i) / static_cast<double>(count);
        filters[k].aim(fl.kind, fl.startHz * std::pow(fl.endHz / fl.startHz, u), fl.q);
      }
      x = filters[k].run(x);
    }
    mix[offset + i] += x * l.gain * gain;
  }
}

// Leaves samples up to the knee untouched and bends louder ones towards the ceiling. tanh starts
// with a slope of 1, so there is no corner at the knee. Infinity and NaN become silence.
double limit(double x) {
  if (!std::isfinite(x)) return 0.0;
  const double a = std::abs(x);
  if (a <= kSynthKnee) return x;
  constexpr double room = kSynthCeiling - kSynthKnee;
  return std::copysign(kSynthKnee + room * std::tanh((a - kSynthKnee) / room), x);
}

}  // namespace

Pcm synthesise(const synth::Recipe& rec) {
  const double naturalMs = rec.naturalLengthMs();
  // Covers the natural length even when the recipe fixes a shorter one, so that the tail exists to
  // be wrapped. A longer fixed length is padded with silence.
  const std::size_t renderCount =
      std::max(toSamples(naturalMs), rec.lengthMs >= 0.0 ? toSamples(rec.lengthMs) : 0);
  std::vector<double> mix(renderCount, 0.0);

  for (std::size_t i = 0; i < rec.layers.size(); ++i) {
    const synth::Layer& l = rec.layers[i];
    renderLayer(l, l.startHz, l.endHz, l.oneShotGateMs(), mixSeed(rec.seed, i + 1), 1.0, mix,
                toSamples(l.startMs));
  }
  for (std::size_t t = 0; t < rec.tracks.size(); ++t) {
    const synth::Track& track = rec.tracks[t];
    for (std::size_t n = 0; n < track.notes.size(); ++n) {
      const synth::Note& note = track.notes[n];
      for (std::size_t k = 0; k < note.hz.size(); ++k) {
        for (std::size_t i = 0; i < track.instrument.size(); ++i) {
          const synth::Layer& l = track.instrument[i];
          // Noise in an instrument keeps its own frequency whatever note is played.
          const double hz0 = l.noise() ? l.startHz : note.hz[k] * l.startRatio;
          const double hz1 = l.noise() ? l.endHz : note.hz[k] * l.endRatio;
          // Track, layer, note and chord voice all enter the seed, so repeats of a pattern and the
          // voices of a chord each get their own noise.
          const std::uint64_t seed =
              mixSeed(rec.seed, ((t + 1) << 20) | (i + 1), (n << 8) | (k + 1));
          renderLayer(l, hz0, hz1, note.gateMs, seed, track.gain, mix,
                      toSamples(note.startMs + l.startMs));
        }
      }
    }
  }

  std::size_t count = renderCount;
  if (rec.lengthMs >= 0.0) {
    count = std::max<std::size_t>(1, toSamples(rec.lengthMs));
    if (rec.wrap) {
      // With a count of 1000, sample 1000 is added to 0 and sample 2300 to 300, so the ringing end
      // of a loop overlaps its beginning. Reads stay at or above count and writes below it, so
      // nothing is added twice.
      for (std::size_t i = count; i < mix.size(); ++i) mix[i % count] += mix[i];
    } else if (count < mix.size()) {  // cut short: fade the last 5 ms instead of a click
      const std::size_t fadeCount = std::min(count, toSamples(5.0));
      // Runs backwards from the end: the last sample is multiplied by 0, the one before it by 1 /
      // fadeCount.
      for (std::size_t i = 0; i < fadeCount; ++i)
        mix[count - 1 - i] *= static_cast<double>(i) / static_cast<double>(fadeCount);
    }
  } else {
    // Trim the silent tail the rounding left, so durationMs() is the sound's own length.
    while (count > 1 && mix[count - 1] == 0.0) --count;
  }

  Pcm pcm;
  pcm.samples.resize(count);
  // The recipe's gain comes before the limiter, so raising it presses loud parts against the
  // ceiling rather than past it.
  for (std::size_t i = 0; i < count; ++i)
    pcm.samples[i] = static_cast<float>(limit(mix[i] * rec.gain));
  return pcm;
}

// A recipe that does not parse gives an empty Pcm without a reason; call parseRecipe() directly to
// get the message.
Pcm synthesise(const json& recipe) {
  ParsedRecipe parsed = parseRecipe(recipe);
  if (!parsed.ok()) return {};
  return synthesise(parsed.recipe);
}

}  // namespace engine
