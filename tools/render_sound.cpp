// render_sound: synthesises sounds from a recipe file exactly as the game does and writes each
// as a 16-bit WAV, with its length, peak and loudness, so a recipe can be heard and measured.
//   render_sound SOUNDS.json OUTDIR [NAME...]      (no names: every sound in the file)
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/sound_bank.hpp"

namespace {

// Emits the low `bytes` bytes of v, least significant first, whatever the host's byte order:
// put(out, 0x1234, 2) writes 0x34, then 0x12.
void put(std::ofstream& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.put(static_cast<char>((v >> (8 * i)) & 0xFF));
}

bool writeWav(const std::filesystem::path& path, const engine::Pcm& pcm) {
  std::ofstream out(path, std::ios::binary);
  const auto dataBytes = static_cast<std::uint32_t>(pcm.samples.size() * 2);
  out.write("RIFF", 4);
  // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the fmt chunk and 8 for
  // the data header make 36.
  put(out, 36 + dataBytes, 4);
  out.write("WAVEfmt ", 8);
  put(out, 16, 4);
  put(out, 1, 2);  // PCM
  put(out, 1, 2);  // mono
  put(out, static_cast<std::uint32_t>(pcm.sampleRate), 4);
  put(out, static_cast<std::uint32_t>(pcm.sampleRate * 2), 4);
  put(out, 2, 2);
  put(out, 16, 2);
  out.write("data", 4);
  put(out, dataBytes, 4);
  for (float s : pcm.samples) {
    // Clamping before scaling keeps the result within -32767..32767, so the 16-bit cast below
    // cannot wrap; 0.5 becomes 16384.
    const long v = std::lround(std::fmax(-1.0f, std::fmin(1.0f, s)) * 32767.0f);
    put(out, static_cast<std::uint32_t>(static_cast<std::uint16_t>(static_cast<std::int16_t>(v))),
        2);
  }
  // Stream errors stick, so a failed open also returns false here.
  return static_cast<bool>(out);
}

// Takes an amplitude ratio, so 1.0 gives 0 dB and 0.5 about -6. Zero has no logarithm, hence the
// -120 floor for silence.
double toDb(double v) {
  return v > 0.0 ? 20.0 * std::log10(v) : -120.0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_sound SOUNDS.json OUTDIR [NAME...]\n");
    return 2;
  }
  std::vector<std::string> errors;
  const engine::SoundBank bank = engine::SoundBank::load(argv[1], errors);
  for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
  std::vector<std::string> names(argv + 3, argv + argc);
  if (names.empty()) names = bank.names();
  std::filesystem::create_directories(argv[2]);
  // Load errors don't stop the run: the loop still writes what it finds, but the exit status stays
  // 1.
  int rc = errors.empty() ? 0 : 1;
  for (const std::string& name : names) {
    const engine::Pcm* pcm = bank.find(name);
    if (!pcm) {
      std::fprintf(stderr, "render_sound: no sound '%s'\n", name.c_str());
      rc = 1;
      continue;
    }
    double peak = 0.0, sum = 0.0;
    std::size_t peakAt = 0;
    for (std::size_t i = 0; i < pcm->samples.size(); ++i) {
      const double a = std::fabs(pcm->samples[i]);
      // The strict comparison keeps the earliest of equal peaks.
      if (a > peak) peak = a, peakAt = i;
      sum += a * a;
    }
    // An empty sound would otherwise divide zero by zero and print NaN.
    const double rms = pcm->samples.empty() ? 0.0 : std::sqrt(sum / pcm->samples.size());
    const auto path = std::filesystem::path(argv[2]) / (name + ".wav");
    if (!writeWav(path, *pcm)) rc = 1;
    // peakAt is a sample index; 4410 at 44100 Hz prints as 100.0 ms.
    std::printf("%-16s %6d ms  peak %.3f (%.1f dBFS at %.1f ms)  rms %.1f dBFS  -> %s\n",
                name.c_str(), pcm->durationMs(), peak, toDb(peak),
                1000.0 * static_cast<double>(peakAt) / pcm->sampleRate, toDb(rms),
                path.string().c_str());
  }
  return rc;
}
