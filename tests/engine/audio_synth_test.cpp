// Synthesiser and sound bank: determinism, the limiter, lengths, pitch, filters, looping
// phrases, recipe faults, pieces loaded on demand, the shipped interface sounds and music.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/sound_bank.hpp"
#include "engine/audio/synth.hpp"
#include "engine/backend/headless/headless_audio.hpp"
#include "support/temp_dir.hpp"

namespace engine {
namespace {

using nlohmann::json;

// Renders JSON recipes to PCM samples and checks the result against figures worked out by hand,
// then does the same for sound banks and for the sounds and music in the assets folder. Most
// synthesiser tests send a recipe through this helper, which parses it to show up a fault and then
// synthesises the same JSON. The measuring helpers below reduce the samples to a peak or a
// crossing rate that a test can bound. The bank tests load a file, read the error list and look a
// sound up either as finished PCM or as a recipe still to be rendered, depending on the synthesis
// mode given at load.
Pcm render(const std::string& recipe) {
  const json j = json::parse(recipe);
  const ParsedRecipe parsed = parseRecipe(j);
  // EXPECT and not ASSERT, because a failed ASSERT returns void and this function must return a
  // Pcm. After a fault the test runs on with the empty samples synthesise gives for a bad recipe.
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return synthesise(j);
}

// Largest absolute sample in [from, to), both counted in samples and not milliseconds. The end is
// clamped to the piece, so the defaults cover it whole, and a range that is empty or starts past
// the end gives 0.
float peak(const Pcm& pcm, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  const std::size_t end = std::min(to, pcm.samples.size());
  if (from >= end) return 0.0f;
  // A NaN would go unseen here: std::max keeps its first argument when the comparison is false.
  // Tests that must rule NaN out call std::isfinite on the samples themselves.
  float p = 0.0f;
  for (auto it = pcm.samples.begin() + static_cast<std::ptrdiff_t>(from),
            stop = pcm.samples.begin() + static_cast<std::ptrdiff_t>(end);
       it != stop; ++it)
    p = std::max(p, std::fabs(*it));
  return p;
}

// Sign changes per second over [fromMs, toMs): twice the frequency of a clean tone.
double crossingsPerSecond(const Pcm& pcm, double fromMs, double toMs) {
  // Times are cut down to whole samples. Only the end is clamped to the piece, while the division
  // below uses the full window, so a window reaching past the last sample would read too low.
  const auto a = static_cast<std::size_t>(fromMs * pcm.sampleRate / 1000.0);
  const auto b =
      std::min(pcm.samples.size(), static_cast<std::size_t>(toMs * pcm.sampleRate / 1000.0));
  int crossings = 0;
  // Starts one past the window's first sample because each step looks back at i - 1. A sample of
  // exactly zero counts as positive, so a wave touching zero from above adds no crossing.
  for (std::size_t i = a + 1; i < b; ++i)
    if ((pcm.samples[i - 1] < 0.0f) != (pcm.samples[i] < 0.0f)) ++crossings;
  // A 440 Hz tone over 100 to 900 ms makes 352 cycles and 704 crossings; 704 * 1000 / 800 gives
  // 880, twice its pitch. toMs must be greater than fromMs.
  return crossings * 1000.0 / (toMs - fromMs);
}

// The recipe mixes two noise layers, a swept saw, a filter, drive, crush and a note track, so
// state left over from one rendering in any of these would show as a difference in the next.
// Samples are compared for exact equality, with no tolerance.
TEST(Synth, SameRecipeGivesSameSamplesAndTheSeedChangesOnlyTheNoise) {
  const char* recipe = R"({"layers": [
      {"osc": "white", "decayMs": 80, "gain": 0.4, "filter": {"type": "bandpass", "hz": [3000, 600]}},
      {"osc": "brown", "hz": 900, "decayMs": 60, "gain": 0.3, "drive": 3, "crush": {"bits": 6, "hz": 8000}},
      {"osc": "saw", "hz": [300, 80], "decayMs": 120, "gain": 0.3}],
    "tracks": [{"instrument": {"osc": "square", "attackMs": 2, "decayMs": 40, "duty": 0.3},
                "notes": "C4 E4 G4+C5 -", "gain": 0.2}]})";
  const Pcm first = render(recipe);
  const Pcm second = render(recipe);
  ASSERT_GT(first.samples.size(), 1000u);
  EXPECT_EQ(first.samples, second.samples);

  // The two copies differ in nothing but the seed, so a difference in the samples can come only
  // from the noise.
  json seeded = json::parse(recipe);
  seeded["seed"] = 1;
  const Pcm a = synthesise(seeded);
  seeded["seed"] = 2;
  const Pcm b = synthesise(seeded);
  EXPECT_NE(a.samples, b.samples);

  // A plain sine draws no random numbers, so here the seed must leave the samples exactly alike.
  json tone = json::parse(R"({"layers": [{"osc": "sine", "hz": 440, "decayMs": 50}]})");
  tone["seed"] = 1;
  const Pcm toneA = synthesise(tone);
  tone["seed"] = 2;
  EXPECT_EQ(toneA.samples, synthesise(tone).samples);
}

// Layer gains of 16 are the top of the range the parser accepts, and a heavy drive and a resonant
// filter are added to push the mix far over full scale.
TEST(Synth, LimiterKeepsAnOverloudRecipeInsideTheCeilingAndLeavesQuietOnesAlone) {
  const Pcm loud = render(R"({"gain": 16, "layers": [
      {"osc": "square", "hz": 60, "attackMs": 0, "decayMs": 300, "gain": 16, "drive": 100},
      {"osc": "saw", "hz": [8000, 40], "attackMs": 0, "decayMs": 300, "gain": 16,
       "filter": {"type": "lowpass", "hz": 200, "q": 40}},
      {"osc": "white", "attackMs": 0, "sustain": 1, "sustainMs": 200, "gain": 16}]})");
  ASSERT_FALSE(loud.samples.empty());
  // ASSERT stops at the first bad sample instead of printing a failure for each of thousands.
  for (float s : loud.samples) {
    ASSERT_TRUE(std::isfinite(s));
    ASSERT_LE(std::fabs(s), kSynthCeiling);
  }
  EXPECT_GT(peak(loud), 0.9f);  // limited, not silenced

  // A peak of 0.3 must come out within one per cent, which shows that the limiter does not scale
  // down a signal that has no need of it.
  const Pcm quiet = render(
      R"({"layers": [{"osc": "sine", "hz": 200, "sustain": 1, "sustainMs": 100, "gain": 0.3}]})");
  EXPECT_NEAR(peak(quiet), 0.3f, 0.003f);
}

// Each length is checked twice, on the rendered samples and on the parsed recipe alone, so the two
// calculations cannot drift apart.
TEST(Synth, LengthFollowsEnvelopesOffsetsStepsAndFixedLength) {
  struct Case {
    const char* recipe;
    int ms;
  };
  // How the sums go: the sustained layer is 10 + 20 + 70 + 100 = 200 ms. C4 on the third step
  // starts at 250 ms and decays for 50, giving 300; the rest after it adds nothing. The repeated
  // phrase starts again at 500 ms, holds three steps (375 ms) and releases for 10, giving 885.
  // Bars take no step, so at 60 bpm the third C4 starts at 2000 ms. A given lengthMs overrides all
  // this, even when a decay of 500 ms is cut to 50.
  const Case cases[] = {
      {R"({"layers": [{"osc": "sine", "hz": 300, "attackMs": 5, "decayMs": 95}]})", 100},
      {R"({"layers": [{"osc": "sine", "hz": 300, "decayMs": 40},
                      {"osc": "sine", "hz": 300, "startMs": 50, "attackMs": 0, "decayMs": 100}]})",
       150},
      {R"({"layers": [{"osc": "sine", "hz": 300, "attackMs": 10, "decayMs": 20, "sustain": 0.5,
                       "sustainMs": 70, "releaseMs": 100}]})",
       200},
      // 120 bpm in quarter-beat steps: 125 ms a step. A struck note rings for its own decay...
      {R"({"tracks": [{"instrument": {"osc": "sine", "attackMs": 0, "decayMs": 50},
                       "notes": "- - C4 -"}]})",
       300},
      // ...a held one for its steps plus release, every repeat.
      {R"({"tracks": [{"instrument": {"osc": "sine", "sustain": 0.5, "releaseMs": 10},
                       "notes": "C4 ~ ~ -", "repeat": 2}]})",
       885},
      {R"({"bpm": 60, "stepBeats": 1, "tracks": [{"instrument": {"osc": "sine", "decayMs": 10},
                       "notes": "C4 | C4 | C4"}]})",
       2011},
      {R"({"lengthMs": 7875, "wrap": true, "tracks": [{"instrument": {"osc": "sine",
           "decayMs": 400}, "notes": "C4 E4 G4 C5", "stepMs": 1968.75}]})",
       7875},
      {R"({"lengthMs": 50, "layers": [{"osc": "sine", "hz": 300, "decayMs": 500}]})", 50},
  };
  for (const Case& c : cases) {
    const Pcm pcm = render(c.recipe);
    EXPECT_NEAR(pcm.durationMs(), c.ms, 1) << c.recipe;
    // Known beforehand too, for a piece that is only synthesised when it first plays.
    EXPECT_NEAR(parseRecipe(json::parse(c.recipe)).recipe.durationMs(), pcm.durationMs(), 1)
        << c.recipe;
  }
  // Index 6 is the 7875 ms phrase, so a case added or moved above it shifts this index. At 44100
  // samples a second it comes to 347287.5 samples, which rounds up to 347288.
  const Pcm phrase = render(cases[6].recipe);
  EXPECT_EQ(phrase.samples.size(), 347288u);  // the phrase to the nearest sample
  EXPECT_EQ(phrase.durationMs(), 7875);
}

TEST(Synth, PitchComesFromHzNotesTransposeAndSweeps) {
  struct Case {
    const char* recipe;
    double hz;
  };
  // Twelve semitones down halve A4 from 440 to 220 Hz. E4 raised by 5 semitones is A4, and the
  // ratio of 2 doubles that to 880.
  const Case cases[] = {
      {R"({"layers": [{"osc": "sine", "hz": 440, "sustain": 1, "sustainMs": 1000}]})", 440},
      {R"({"layers": [{"osc": "triangle", "hz": 250, "sustain": 1, "sustainMs": 1000}]})", 250},
      {R"({"tracks": [{"instrument": {"osc": "sine", "sustain": 1}, "notes": "A4", "stepMs": 1000}]})",
       440},
      {R"({"transpose": -12, "tracks": [{"instrument": {"osc": "sine", "sustain": 1},
          "notes": "A4", "stepMs": 1000}]})",
       220},
      {R"({"tracks": [{"instrument": {"osc": "sine", "sustain": 1, "ratio": 2}, "notes": "E4",
          "stepMs": 1000, "transpose": 5}]})",
       2 * 440.0},
  };
  for (const Case& c : cases) {
    // The window leaves out the first and last 100 ms, where the envelope and the end of the note
    // could disturb the count. Crossings are halved to get Hz and may be one per cent off.
    const Pcm pcm = render(c.recipe);
    EXPECT_NEAR(crossingsPerSecond(pcm, 100, 900) / 2.0, c.hz, c.hz * 0.01) << c.recipe;
  }

  const Pcm sweep = render(
      R"({"layers": [{"osc": "sine", "hz": [1600, 200], "sustain": 1, "sustainMs": 1000}]})");
  // The sweep must fall by equal ratios, not equal steps: a straight line from 1600 to 200 Hz
  // would average about 270 Hz over the last tenth, above the 260 allowed here.
  EXPECT_GT(crossingsPerSecond(sweep, 0, 100), 2 * 1200.0);
  EXPECT_LT(crossingsPerSecond(sweep, 900, 1000), 2 * 260.0);

  // Octaves double the pitch, so A-1, five octaves below A4, is 440 / 32 = 13.75 Hz. A sharp and
  // the flat above it name the same pitch.
  EXPECT_DOUBLE_EQ(noteHz("A4"), 440.0);
  EXPECT_NEAR(noteHz("C4"), 261.626, 0.001);
  EXPECT_DOUBLE_EQ(noteHz("C#4"), noteHz("Db4"));
  EXPECT_DOUBLE_EQ(noteHz("A-1"), 440.0 / 32.0);
  // Zero is the answer for text that is no note: a wrong letter, no octave, a small letter, octave
  // 10, a double sharp or nothing at all.
  for (const char* bad : {"H4", "A", "a4", "A10", "C##4", ""}) EXPECT_EQ(noteHz(bad), 0.0) << bad;
}

// Each case sends one steady sine through a filter and reads the level that is left. A list of
// filters is run in series, so a highpass at 500 and a lowpass at 4000 together leave the band
// between them.
TEST(Synth, FiltersPassTheirBandAndCutTheRest) {
  struct Case {
    const char* filter;
    double toneHz;
    bool passes;  // within 3 dB of the open tone; else at least 20 dB under it
  };
  const Case cases[] = {
      {R"({"type": "lowpass", "hz": 1000})", 200, true},
      {R"({"type": "lowpass", "hz": 1000})", 8000, false},
      {R"({"type": "highpass", "hz": 1000})", 200, false},
      {R"({"type": "highpass", "hz": 1000})", 8000, true},
      {R"({"type": "bandpass", "hz": 2000, "q": 4})", 2000, true},
      {R"({"type": "bandpass", "hz": 2000, "q": 4})", 200, false},
      {R"({"type": "bandpass", "hz": 2000, "q": 4})", 12000, false},
      {R"([{"type": "highpass", "hz": 500}, {"type": "lowpass", "hz": 4000}])", 1500, true},
      {R"([{"type": "highpass", "hz": 500}, {"type": "lowpass", "hz": 4000}])", 50, false},
  };
  for (const Case& c : cases) {
    // The filter text is spliced in as raw JSON and may be an object or an array. std::to_string
    // writes 200 as 200.000000, which is still a valid JSON number.
    const std::string recipe = R"({"layers": [{"osc": "sine", "sustain": 1, "sustainMs": 300,
        "gain": 0.5, "hz": )" + std::to_string(c.toneHz) +
                               R"(, "filter": )" + c.filter + "}]}";
    // 44 samples stand for a millisecond. The first 100 ms are skipped so that the attack and the
    // filter's settling do not count as its steady level.
    const float level = peak(render(recipe), 100 * 44, 300 * 44);
    // The open tone peaks at 0.5. Three dB under that is a factor of 0.707, about 0.354, and 20 dB
    // under it is a factor of 0.1, hence 0.05.
    if (c.passes)
      EXPECT_GT(level, 0.5f * 0.707f) << c.filter << " at " << c.toneHz;
    else
      EXPECT_LT(level, 0.05f) << c.filter << " at " << c.toneHz;
  }
  // A swept cutoff closes over the layer: the same tone bright at first, dull at the end.
  const Pcm swept = render(R"({"layers": [{"osc": "sine", "hz": 2000, "sustain": 1,
      "sustainMs": 1000, "gain": 0.5, "filter": {"type": "lowpass", "hz": [12000, 200]}}]})");
  // In the first window the cutoff is still far above the 2000 Hz tone; in the last it has come
  // down close to 200 Hz, well below it.
  EXPECT_GT(peak(swept, 50 * 44, 150 * 44), 0.45f);
  EXPECT_LT(peak(swept, 900 * 44, 1000 * 44), 0.05f);
}

// The note starts at 450 ms and decays for 200, so it runs 150 ms past the 500 ms piece. Without
// wrap that tail is dropped; with it, the tail is added over the first 150 ms.
TEST(Synth, WrapFoldsTheLastNoteOntoTheStartSoThePhraseLoops) {
  const char* base = R"({"lengthMs": 500, "layers": [{"osc": "sine", "hz": 200, "decayMs": 10}],
      "tracks": [{"instrument": {"osc": "sine", "attackMs": 0, "decayMs": 200}, "notes": "A3",
                  "startMs": 450}]})";
  json folded = json::parse(base);
  folded["wrap"] = true;
  const Pcm cut = synthesise(json::parse(base));
  const Pcm looped = synthesise(folded);
  // Folding must not lengthen the piece, or the loop would come round late.
  ASSERT_EQ(cut.samples.size(), looped.samples.size());
  // Measured from 20 to 140 ms: the opening tick has ended by then, and the folded tail has not.
  const std::size_t ms = 44;                          // samples
  EXPECT_EQ(peak(cut, 20 * ms, 140 * ms), 0.0f);      // after the opening tick: silence...
  EXPECT_GT(peak(looped, 20 * ms, 140 * ms), 0.05f);  // ...unless the last note rings on
  EXPECT_LT(std::fabs(cut.samples.back()), 0.01f);    // a cut tail is faded, not clipped off
}

// The messages are compared whole, so a change of wording in the parser must be made here too.
// Layers, tracks, filters and steps are counted from 1, and a bar is not a step: in '| ~ C4' the
// '~' is step 1.
TEST(Synth, FaultsAreNamedWithTheirPlace) {
  struct Case {
    const char* recipe;
    const char* error;
  };
  const Case cases[] = {
      {R"({"layers": [{"osc": "sinus", "hz": 440, "decayMs": 10}]})",
       "unknown oscillator 'sinus' (layer 1)"},
      {R"({"layers": [{"osc": "sine", "hz": 440, "decayMs": 10}, {"hz": 440, "decayMs": 10}]})",
       "missing 'osc' (layer 2)"},
      {R"({"layers": [{"osc": "sine", "hz": 440, "decayMs": 10, "gian": 1}]})",
       "unknown key 'gian' (layer 1)"},
      {R"({"layers": [{"osc": "sine", "hz": 440, "decayMs": 10, "gain": 99}]})",
       "'gain' is 99, outside 0..16 (layer 1)"},
      {R"({"layers": [{"osc": "sine", "hz": "high", "decayMs": 10}]})",
       "'hz' must be a number or [start, end] (layer 1)"},
      {R"({"layers": [{"osc": "sine", "decayMs": 10}]})", "missing 'hz' (layer 1)"},
      {R"({"layers": [{"osc": "sine", "hz": 440, "attackMs": 0}]})",
       "the layer has no length: give 'decayMs', or 'sustain' with 'sustainMs' (layer 1)"},
      {R"({"layers": [{"osc": "white", "decayMs": 10, "filter": [{"type": "lowpas", "hz": 300}]}]})",
       "unknown filter 'lowpas' (layer 1, filter 1)"},
      {R"({"layers": [{"osc": "saw", "hz": 90, "decayMs": 10, "crush": {"bits": 0}}]})",
       "'bits' is 0, outside 1..16 (layer 1, crush)"},
      {R"({"tracks": [{"instrument": {"osc": "sine", "decayMs": 10}, "notes": "C4 H4"}]})",
       "unknown note 'H4' (track 1, step 2)"},
      {R"({"tracks": [{"instrument": {"osc": "sine", "decayMs": 10}, "notes": "| ~ C4"}]})",
       "'~' holds no note (track 1, step 1)"},
      {R"({"tracks": [{"instrument": [{"osc": "white", "decayMs": 5}, {"osc": "sine", "hz": 80,
          "decayMs": 10}], "notes": "C4"}]})",
       "'hz' has no place in an instrument: the note sets the pitch (use 'ratio') (track 1, "
       "instrument layer 2)"},
      {R"({"tracks": [{"notes": "C4"}]})", "missing 'instrument' (track 1)"},
      {R"({"gain": 0.5})", "the recipe has neither 'layers' nor 'tracks'"},
      {R"([1, 2])", "the recipe is not an object"},
      {R"({"wrap": true, "layers": [{"osc": "sine", "hz": 440, "decayMs": 10}]})",
       "'wrap' needs 'lengthMs'"},
  };
  for (const Case& c : cases) {
    const json j = json::parse(c.recipe);
    EXPECT_EQ(parseRecipe(j).error, c.error) << c.recipe;
    // A faulty recipe gives no samples at all, not the part of it that could be read.
    EXPECT_TRUE(synthesise(j).samples.empty()) << c.recipe;
  }
}

// Gives each test a temporary folder of its own. The expected messages begin with the bare file
// name, so the name used in write is part of them.
class SoundBankFile : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& text) { return temp_.write("sounds.json", text); }
  testing_support::TempDir temp_{"ironmire-audio"};
};

// One bad sound must not cost the rest of the file: the good one is still loaded, and the bad one
// is absent from both names and find.
TEST_F(SoundBankFile, ABadRecipeIsSkippedWithOneLineNamingFileAndSound) {
  std::vector<std::string> errors;
  const SoundBank bank = SoundBank::load(write(R"({"sounds": {
      "good": {"layers": [{"osc": "sine", "hz": 440, "decayMs": 20}]},
      "click": {"layers": [{"osc": "sinus", "hz": 440, "decayMs": 20}]}}})"),
                                         errors);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "sounds.json: sound 'click': unknown oscillator 'sinus' (layer 1)");
  EXPECT_EQ(bank.names(), std::vector<std::string>{"good"});
  ASSERT_NE(bank.find("good"), nullptr);
  // The 20 ms decay comes out as 21 ms, which fits an attack of 1 ms where the recipe gives none.
  EXPECT_EQ(bank.find("good")->durationMs(), 21);
  EXPECT_EQ(bank.find("click"), nullptr);
}

TEST_F(SoundBankFile, AMissingOrMalformedFileGivesAnEmptyBankAndAnError) {
  struct Case {
    const char* text;  // null: no file
    const char* error;
  };
  const Case cases[] = {
      {nullptr, "sounds.json: cannot open"},
      {R"({"sounds": {"click": )", "sounds.json: not valid JSON"},
      {R"({"noises": {}})", "sounds.json: no \"sounds\" object"},
      {R"({"sounds": ["click"]})", "sounds.json: no \"sounds\" object"},
  };
  for (const Case& c : cases) {
    const auto path = c.text ? write(c.text) : temp_.path() / "sounds.json";
    // Makes sure the file is absent wherever the null case stands in the table. Removing a file
    // that does not exist is no error here.
    if (!c.text) std::filesystem::remove(path);
    std::vector<std::string> errors;
    const SoundBank bank = SoundBank::load(path, errors);
    EXPECT_TRUE(bank.empty());
    ASSERT_EQ(errors.size(), 1u);
    // rfind from position 0 tests for a prefix, so a message may go on with details that are not
    // pinned down here.
    EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
  }
}

// Faults are found by parsing alone, so a piece that is not rendered at load still has its errors
// reported then, when they can be tied to the file.
TEST_F(SoundBankFile, APieceLoadedOnDemandKeepsItsRecipeAndItsFaultsAreToldAtLoad) {
  std::vector<std::string> errors;
  SoundBank music = SoundBank::load(write(R"({"sounds": {
      "theme": {"lengthMs": 1500, "wrap": true, "tracks": [{"instrument": {"osc": "triangle",
                "sustain": 0.8, "releaseMs": 300}, "notes": "D4 F4 A4 ~", "stepMs": 375}]},
      "dirge": {"tracks": [{"instrument": {"osc": "sine", "decayMs": 50}, "notes": "D4 H4"}]}}})"),
                                    errors, SoundBank::Synthesis::kOnDemand);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "sounds.json: sound 'dirge': unknown note 'H4' (track 1, step 2)");
  EXPECT_EQ(music.names(), std::vector<std::string>{"theme"});
  EXPECT_EQ(music.find("theme"), nullptr);  // no PCM until it is played
  // The recipe is reached by pointer into the bank, and ASSERT guards the dereference on the next
  // line.
  ASSERT_NE(music.onDemand("theme"), nullptr);
  const Pcm theme = synthesise(*music.onDemand("theme"));
  // Four steps of 375 ms make 1500. The last note is held to the very end, and its 300 ms release
  // wraps round instead of adding length.
  EXPECT_EQ(theme.durationMs(), 1500);
  EXPECT_EQ(music.durationMs("theme"), 1500);

  SoundBank bank;
  bank.add("click", render(R"({"layers": [{"osc": "sine", "hz": 900, "decayMs": 20}]})"));
  // Merging must carry over both kinds of entry: click stays as PCM with no recipe, theme as a
  // recipe with no PCM. The music bank is moved from and not used again.
  bank.merge(std::move(music));
  EXPECT_EQ(bank.names(), (std::vector<std::string>{"click", "theme"}));
  EXPECT_NE(bank.find("click"), nullptr);
  EXPECT_EQ(bank.onDemand("click"), nullptr);
  EXPECT_TRUE(bank.contains("theme"));
  EXPECT_EQ(bank.durationMs("click"), 21);
  // -1 marks a name the bank does not know; dirge was refused at load, so it never reached the
  // merge.
  EXPECT_EQ(bank.durationMs("dirge"), -1);

  // The headless backend times the piece from its recipe.
  HeadlessAudio audio(&bank);
  EXPECT_TRUE(audio.hasSound("theme"));
  const VoiceId once = audio.play("theme", false, 0);
  ASSERT_NE(once, 0u);
  // Stops one millisecond short of 1500 and then steps over it, to pin the exact moment the voice
  // ends.
  audio.update(1499);
  EXPECT_TRUE(audio.isPlaying(once));
  audio.update(1);
  EXPECT_FALSE(audio.isPlaying(once));
}

TEST(ShippedSounds, InterfaceSoundsLoadCleanlyAndStayQuietAndShort) {
  std::vector<std::string> errors;
  const SoundBank bank =
      SoundBank::load(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets/sounds.json", errors);
  // The message is evaluated only when the check fails, so front() is never called on an empty
  // list.
  EXPECT_TRUE(errors.empty()) << errors.front();
  struct Case {
    const char* name;
    int maxMs;
  };
  for (const Case& c : {Case{"click", 80}, Case{"hover", 40}, Case{"refusal", 400}}) {
    const Pcm* pcm = bank.find(c.name);
    ASSERT_NE(pcm, nullptr) << c.name;
    EXPECT_LE(pcm->durationMs(), c.maxMs) << c.name;
    // The upper bound keeps these sounds gentle; the lower one catches a recipe that loads without
    // error but renders to near silence.
    EXPECT_LE(peak(*pcm), 0.8f) << c.name;
    EXPECT_GT(peak(*pcm), 0.02f) << c.name;
  }
  // Both pointers were checked in the loop above, where a failed ASSERT would have left the test.
  EXPECT_LT(peak(*bank.find("hover")), peak(*bank.find("click")) / 2);  // hover is the softest
}

// Loaded to be rendered on first play, the shipped effects hold no PCM and are kept once made;
// each one's length, taken from its recipe, is exactly the length of its rendering, so a
// battle that asks whether a sound still plays ends the same without rendering any.
TEST(ShippedSounds, EffectsRenderedOnFirstPlayAreTimedExactlyFromTheirRecipes) {
  std::vector<std::string> errors;
  const SoundBank bank =
      SoundBank::load(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets/sounds.json", errors,
                      SoundBank::Synthesis::kOnFirstPlay);
  EXPECT_TRUE(errors.empty()) << errors.front();
  // Keeps the loop below from passing on a bank that is empty or nearly so.
  ASSERT_GT(bank.size(), 20u);
  for (const std::string& name : bank.names()) {
    EXPECT_EQ(bank.find(name), nullptr) << name;
    const synth::Recipe* recipe = bank.onDemand(name);
    ASSERT_NE(recipe, nullptr) << name;
    // Here the two deferred modes part: an effect made on first play is kept, while a piece loaded
    // on demand, like the menu theme below, may be dropped once silent.
    EXPECT_FALSE(bank.releasedWhenSilent(name)) << name;
    // Renders every effect in full and allows no tolerance, unlike the 1 ms allowed for the
    // recipes above.
    EXPECT_EQ(bank.durationMs(name), synthesise(*recipe).durationMs()) << name;
  }
  const SoundBank music =
      SoundBank::load(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets/music.json", errors,
                      SoundBank::Synthesis::kOnDemand);
  EXPECT_TRUE(music.releasedWhenSilent("mus_menu_theme"));
}

// The sounds the vehicles and aircraft play are all there, and none is louder than the rifle
// shot, the loudest sound of the battle, nor so faint that the din would swallow it.
TEST(ShippedSounds, BattleSoundsOfTheMachinesAreThereAndNoneOutshoutsTheRifle) {
  std::vector<std::string> errors;
  // No mode is given, so the bank renders at load and find returns finished PCM.
  const SoundBank bank =
      SoundBank::load(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets/sounds.json", errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const Pcm* rifle = bank.find("snd_rifle_shot1");
  ASSERT_NE(rifle, nullptr);
  for (const char* name : {"snd_tank_fire", "snd_artillery_fire", "snd_machine_gun",
                           "snd_aircraft_gun", "snd_explosion", "snd_wreck", "snd_crash",
                           "snd_aircraft_engine", "snd_spawn_vehicle", "snd_spawn_siege"}) {
    const Pcm* pcm = bank.find(name);
    ASSERT_NE(pcm, nullptr) << name;
    // This compares highest samples, not perceived loudness, and an equal peak is allowed.
    EXPECT_LE(peak(*pcm), peak(*rifle)) << name;
    EXPECT_GT(peak(*pcm), 0.2f) << name;
  }
}

// The calls of the field's buildings (a camp taken, a roost manned or wrecked) are there, short
// enough not to run into the next, and heard under the rifle.
TEST(ShippedSounds, TheBuildingsCallsAreThereShortAndUnderTheRifle) {
  std::vector<std::string> errors;
  const SoundBank bank =
      SoundBank::load(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets/sounds.json", errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const Pcm* rifle = bank.find("snd_rifle_shot1");
  ASSERT_NE(rifle, nullptr);
  for (const char* name : {"snd_camp_captured", "snd_roost_built", "snd_roost_destroyed"}) {
    const Pcm* pcm = bank.find(name);
    ASSERT_NE(pcm, nullptr) << name;
    // The length is bounded here because a longer call could still be sounding when the next one
    // starts.
    EXPECT_LE(pcm->durationMs(), 1200) << name;
    EXPECT_LE(peak(*pcm), peak(*rifle)) << name;
    EXPECT_GT(peak(*pcm), 0.2f) << name;
  }
}

// The menu theme as it ships: a piece of 30 to 60 s that loops without a seam, under the
// limiter's knee (so the limiter never bends it) and quieter than the effects it plays under.
TEST(ShippedMusic, TheMenuThemeLoopsWithoutASeamAndNeverReachesTheLimiter) {
  std::vector<std::string> errors;
  // Loaded on demand so that the recipe's own fields can be checked before the piece is rendered.
  const SoundBank music =
      SoundBank::load(std::filesystem::path(IRONMIRE_SOURCE_DIR) / "assets/music.json", errors,
                      SoundBank::Synthesis::kOnDemand);
  EXPECT_TRUE(errors.empty()) << errors.front();
  const synth::Recipe* recipe = music.onDemand("mus_menu_theme");
  ASSERT_NE(recipe, nullptr);
  EXPECT_TRUE(recipe->wrap);
  EXPECT_GE(recipe->lengthMs, 30000);
  EXPECT_LE(recipe->lengthMs, 60000);
  EXPECT_GE(recipe->tracks.size(), 3u);

  const Pcm pcm = synthesise(*recipe);
  ASSERT_FALSE(pcm.samples.empty());
  EXPECT_EQ(pcm.durationMs(), music.durationMs("mus_menu_theme"));
  const std::vector<float>& x = pcm.samples;
  double sum = 0.0, stepSum = 0.0;
  for (std::size_t i = 0; i < x.size(); ++i) {
    // Must come before the sums: one NaN would spoil both totals, and peak would not notice it.
    ASSERT_TRUE(std::isfinite(x[i])) << i;
    sum += double(x[i]) * x[i];
    if (i > 0) stepSum += std::fabs(x[i] - x[i - 1]);
  }
  EXPECT_LT(peak(pcm), kSynthKnee);
  EXPECT_GT(peak(pcm), 0.2f);
  // Ten times the log of the mean square equals twenty times the log of the RMS. The band from -30
  // to -20 dB is an RMS of about 0.032 to 0.1.
  const double rmsDb = 10.0 * std::log10(sum / double(x.size()));
  EXPECT_GT(rmsDb, -30.0);
  EXPECT_LT(rmsDb, -20.0);

  // The loop point: sound on both sides of it, and no step across it larger than the
  // piece's usual sample-to-sample step (a click would be many times larger).
  const std::size_t ms50 = 50 * pcm.sampleRate / 1000;
  // Root mean square over [from, to); to must be greater than from, since the width is the
  // divisor.
  auto rms = [&](std::size_t from, std::size_t to) {
    double s = 0.0;
    for (std::size_t i = from; i < to; ++i) s += double(x[i]) * x[i];
    return std::sqrt(s / double(to - from));
  };
  // Needed beside the step check below, which a piece fading to silence at both ends would pass
  // without any real loop.
  EXPECT_GT(rms(0, ms50), 0.01);
  EXPECT_GT(rms(x.size() - ms50, x.size()), 0.01);
  // One step fewer than there are samples, as the first has none before it.
  const double meanStep = stepSum / double(x.size() - 1);
  // On looping, the last sample is followed by the first, so this difference is the step a
  // listener hears at the seam.
  EXPECT_LT(std::fabs(x.front() - x.back()), 3 * meanStep);
}

}  // namespace
}  // namespace engine
