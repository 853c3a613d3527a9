// HeadlessAudio: a VoiceTable with timed ends and a log of started sounds; no output.
#include "engine/backend/headless/headless_audio.hpp"

#include <utility>

namespace engine {

// Plays sounds as bookkeeping only: play() takes a length from the bank and starts a voice in the
// VoiceTable, and time passes only through update(), so a single play ends by the milliseconds fed
// in, not by a real clock.
HeadlessAudio::HeadlessAudio(const SoundBank* bank) : bank_(bank) {}

VoiceId HeadlessAudio::play(std::string_view sound, bool loop, int priority) {
  int lengthMs = kUnknownLengthMs;
  if (bank_) {
    lengthMs = bank_->durationMs(sound);  // a piece loaded on demand is never synthesised here
    // An unknown name leaves before the table is touched, so it can't displace a voice.
    if (lengthMs < 0) return 0;
  }
  // -1 means no timed end: looping a 400 ms sound passes -1, playing it once passes 400.
  const VoiceTable::Started s = voices_.start(sound, loop, priority, loop ? -1 : lengthMs);
  if (s.id) played_.emplace_back(sound);
  return s.id;
}

void HeadlessAudio::stop(VoiceId id) {
  voices_.stop(id);
}
void HeadlessAudio::stopAll(std::string_view sound) {
  voices_.stopAll(sound);
}
bool HeadlessAudio::isPlaying(VoiceId id) const {
  return voices_.isPlaying(id);
}
bool HeadlessAudio::isPlaying(std::string_view sound) const {
  return voices_.isPlaying(sound);
}
void HeadlessAudio::setGain(VoiceId id, double gain) {
  voices_.setGain(id, gain);
}
void HeadlessAudio::fade(VoiceId id, double targetGain, int fadeMs) {
  voices_.fade(id, targetGain, fadeMs, false);
}
void HeadlessAudio::fadeOut(VoiceId id, int fadeMs) {
  // The true ends the voice when the fade is done; fade() passes false, which leaves it running at
  // its target gain.
  voices_.fade(id, 0.0, fadeMs, true);
}
void HeadlessAudio::setMasterVolume(double volume) {
  voices_.setMasterVolume(volume);
}
double HeadlessAudio::masterVolume() const {
  return voices_.masterVolume();
}
void HeadlessAudio::update(int elapsedMs) {
  voices_.advance(elapsedMs);
}

bool HeadlessAudio::hasSound(std::string_view sound) const {
  return !bank_ || bank_->contains(sound);
}

std::vector<std::string> HeadlessAudio::takePlayed() {
  return std::exchange(played_, {});
}

}  // namespace engine
