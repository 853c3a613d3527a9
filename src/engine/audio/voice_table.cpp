// VoiceTable: channel bookkeeping shared by the audio backends (see voice_table.hpp).
#include "engine/audio/voice_table.hpp"

#include <algorithm>
#include <utility>

namespace engine {

namespace {

// A VoiceId packs the channel (low 8 bits, stored +1 so no live id is 0) and the channel's
// generation (high 24 bits), so an id kept past its voice's end never names a later voice there.
constexpr std::uint32_t kChannelBits = 8;
// Largest generation that survives the shift in makeId(): 24 bits, 16777215.
constexpr std::uint32_t kGenerationMask = (1u << (32 - kChannelBits)) - 1;

// Channel 2 at generation 5 gives 5 * 256 + 3 = 1283. The highest index, 254, is stored as 255 and
// still fits the low byte.
VoiceId makeId(int channel, std::uint32_t generation) {
  return (generation << kChannelBits) | static_cast<std::uint32_t>(channel + 1);
}

}  // namespace

// At least one slot must exist, since start() takes slot 0 as its first candidate for replacement;
// above 255 the stored channel would spill into the generation bits.
VoiceTable::VoiceTable(int channelCount)
    : slots_(static_cast<std::size_t>(std::clamp(channelCount, 1, 255))) {}

double VoiceTable::clampUnit(double v) {
  if (!(v > 0.0)) return 0.0;  // also NaN
  return v < 1.0 ? v : 1.0;
}

// Undoes makeId(): 1283 yields channel 2 and matches only while that slot is live at generation 5.
// Id 0 yields channel -1, hence null.
const VoiceTable::Slot* VoiceTable::live(VoiceId id) const {
  const int channel = static_cast<int>(id & ((1u << kChannelBits) - 1)) - 1;
  if (channel < 0 || channel >= channelCount()) return nullptr;
  const Slot& s = slots_[static_cast<std::size_t>(channel)];
  return s.live && s.generation == (id >> kChannelBits) ? &s : nullptr;
}

VoiceTable::Slot* VoiceTable::live(VoiceId id) {
  // as_const selects the const overload; without it this function would call itself forever.
  return const_cast<Slot*>(std::as_const(*this).live(id));
}

// Leaves the generation in place, because start() counts on from it to make older ids stale.
void VoiceTable::free(Slot& s) {
  s.live = false;
  s.sound.clear();
  s.fadeMs = 0;
}

VoiceTable::Started VoiceTable::start(std::string_view sound, bool loop, int priority,
                                      int lengthMs) {
  int channel = -1;
  for (int c = 0; c < channelCount(); ++c) {
    if (!slots_[static_cast<std::size_t>(c)].live) {
      channel = c;
      break;
    }
  }
  if (channel < 0) {
    int victim = 0;
    for (int c = 1; c < channelCount(); ++c) {
      const Slot& s = slots_[static_cast<std::size_t>(c)];
      const Slot& v = slots_[static_cast<std::size_t>(victim)];
      // With priorities 5, 3, 3 and orders 1, 9, 4 the victim is channel 2: lowest priority first,
      // then the earliest start.
      if (s.priority < v.priority || (s.priority == v.priority && s.order < v.order)) victim = c;
    }
    // Refuses before any slot is touched. Equal priority passes, so a newcomer replaces its peer.
    if (priority < slots_[static_cast<std::size_t>(victim)].priority) return {};
    channel = victim;
  }
  Slot& s = slots_[static_cast<std::size_t>(channel)];
  // Must be read before the reset below wipes it. After 16777215 it restarts at 1, skipping 0.
  const std::uint32_t generation = (s.generation & kGenerationMask) + 1;
  s = Slot{};
  s.live = true;
  s.generation = generation > kGenerationMask ? 1 : generation;
  s.order = nextOrder_++;
  s.sound = std::string(sound);
  s.loop = loop;
  s.priority = priority;
  s.remainingMs = loop ? -1 : lengthMs;
  return {makeId(channel, s.generation), channel};
}

int VoiceTable::channelOf(VoiceId id) const {
  const Slot* s = live(id);
  return s ? static_cast<int>(s - slots_.data()) : -1;
}

bool VoiceTable::isPlaying(std::string_view sound) const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [&](const Slot& s) { return s.live && s.sound == sound; });
}

std::vector<int> VoiceTable::channelsOf(std::string_view sound) const {
  std::vector<int> out;
  for (int c = 0; c < channelCount(); ++c) {
    const Slot& s = slots_[static_cast<std::size_t>(c)];
    if (s.live && s.sound == sound) out.push_back(c);
  }
  return out;
}

int VoiceTable::stop(VoiceId id) {
  Slot* s = live(id);
  if (!s) return -1;
  free(*s);
  return static_cast<int>(s - slots_.data());
}

std::vector<int> VoiceTable::stopAll(std::string_view sound) {
  std::vector<int> out = channelsOf(sound);
  // The channel list is complete before the first free(), which clears the names it was matched
  // on.
  for (int c : out) free(slots_[static_cast<std::size_t>(c)]);
  return out;
}

void VoiceTable::finish(int channel) {
  if (busy(channel)) free(slots_[static_cast<std::size_t>(channel)]);
}

bool VoiceTable::busy(int channel) const {
  return channel >= 0 && channel < channelCount() && slots_[static_cast<std::size_t>(channel)].live;
}

int VoiceTable::setGain(VoiceId id, double gain) {
  Slot* s = live(id);
  if (!s) return -1;
  s->gain = clampUnit(gain);
  // Also drops a pending stop at the fade's end; left running, the fade would overwrite this gain
  // on the next advance().
  s->fadeMs = 0;
  return static_cast<int>(s - slots_.data());
}

void VoiceTable::fade(VoiceId id, double targetGain, int fadeMs, bool stopAtEnd) {
  Slot* s = live(id);
  if (!s) return;
  if (fadeMs <= 0) {
    if (stopAtEnd) {
      free(*s);
    } else {
      s->gain = clampUnit(targetGain);
      s->fadeMs = 0;
    }
    return;
  }
  // Starting from the present gain lets a new fade take over a running one without a jump.
  s->fadeFrom = s->gain;
  s->fadeTo = clampUnit(targetGain);
  s->fadeMs = fadeMs;
  s->fadeElapsedMs = 0;
  s->stopAtFadeEnd = stopAtEnd;
}

double VoiceTable::gain(VoiceId id) const {
  const Slot* s = live(id);
  return s ? s->gain : 0.0;
}

double VoiceTable::channelGain(int channel) const {
  if (!busy(channel)) return 0.0;
  return slots_[static_cast<std::size_t>(channel)].gain * masterVolume_;
}

VoiceTable::Advanced VoiceTable::advance(int elapsedMs) {
  Advanced out;
  if (elapsedMs <= 0) return out;
  for (int c = 0; c < channelCount(); ++c) {
    Slot& s = slots_[static_cast<std::size_t>(c)];
    if (!s.live) continue;
    bool ends = false;
    if (s.fadeMs > 0) {
      s.fadeElapsedMs = std::min(s.fadeMs, s.fadeElapsedMs + elapsedMs);
      const double before = s.gain;
      if (s.fadeElapsedMs >= s.fadeMs) {
        s.gain = s.fadeTo;  // exactly the target, whatever the rounding on the way
        s.fadeMs = 0;
        ends = s.stopAtFadeEnd;
      } else {
        const double t = static_cast<double>(s.fadeElapsedMs) / s.fadeMs;
        // Computed from the fade's start, not the last gain, so step sizes don't bend the line:
        // 1.0 to 0.2 over 400 ms stands at 0.8 after 100 ms.
        s.gain = s.fadeFrom + (s.fadeTo - s.fadeFrom) * t;
      }
      if (s.gain != before && !ends) out.gainChanged.push_back(c);
    }
    // Runs alongside a fade; whichever ends first frees the voice. Untimed voices hold -1 and skip
    // this.
    if (s.remainingMs >= 0) {
      s.remainingMs = std::max(0, s.remainingMs - elapsedMs);
      if (s.remainingMs == 0) ends = true;
    }
    if (ends) {
      // A fade step may have listed this channel just above while its time ran out; removing it
      // keeps the channel in `ended` alone.
      std::erase(out.gainChanged, c);
      free(s);
      out.ended.push_back(c);
    }
  }
  return out;
}

}  // namespace engine
