// SdlAudio: SDL2_mixer channels driven by a VoiceTable, with a limiter on the final mix; pieces
// loaded on demand are synthesised on worker threads.
#include "engine/backend/sdl/sdl_audio.hpp"

#include "engine/audio/declick.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <system_error>
#include <type_traits>
#include <utility>

namespace engine {

namespace {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceChannels = 2;
constexpr int kChunkFrames = 1024;  // about 23 ms of latency

// The mixer sums channels with a hard clamp. Chunks are stored at kHeadroom of their level so
// the sum keeps twice the room; the post-mix hook restores the level and bends the rare peak
// past kMixKnee smoothly under 1 instead of clipping it.
constexpr float kHeadroom = 0.5f;
constexpr float kMixKnee = 0.8f;
constexpr float kMixCeiling = 0.999f;

float limitMix(float x) {
  const float a = std::fabs(x);
  if (a <= kMixKnee) return x;
  constexpr float room = kMixCeiling - kMixKnee;
  return std::copysign(kMixKnee + room * std::tanh((a - kMixKnee) / room), x);
}

}  // namespace

// SDL2_mixer is opened when the first SdlAudio opens the device, not linked: `ironmire sim`
// plays no sound, and loading the mixer with the codec libraries it brings (about twenty) took
// 4 to 5 ms of each of its runs. Opened once and kept for the process.
struct Mixer {
  decltype(&Mix_OpenAudio) OpenAudio = nullptr;
  decltype(&Mix_QuerySpec) QuerySpec = nullptr;
  decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
  decltype(&Mix_SetPostMix) SetPostMix = nullptr;
  decltype(&Mix_QuickLoad_RAW) QuickLoad_RAW = nullptr;
  decltype(&Mix_FreeChunk) FreeChunk = nullptr;
  decltype(&Mix_HaltChannel) HaltChannel = nullptr;
  decltype(&Mix_CloseAudio) CloseAudio = nullptr;
  decltype(&Mix_RegisterEffect) RegisterEffect = nullptr;
  decltype(&Mix_Playing) Playing = nullptr;
  decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
  decltype(&Mix_Volume) Volume = nullptr;
  bool ok = false;

  int PlayChannel(int channel, Mix_Chunk* chunk, int loops) const {
    return PlayChannelTimed(channel, chunk, loops, -1);
  }
};

const Mixer& mixer() {
  static const Mixer loaded = [] {
    Mixer m;
    void* library = dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!library) return m;
    auto get = [library](auto& function, const char* name) {
      function =
          reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, name));
      return function != nullptr;
    };
    m.ok = get(m.OpenAudio, "Mix_OpenAudio") && get(m.QuerySpec, "Mix_QuerySpec") &&
           get(m.AllocateChannels, "Mix_AllocateChannels") && get(m.SetPostMix, "Mix_SetPostMix") &&
           get(m.QuickLoad_RAW, "Mix_QuickLoad_RAW") && get(m.FreeChunk, "Mix_FreeChunk") &&
           get(m.HaltChannel, "Mix_HaltChannel") && get(m.CloseAudio, "Mix_CloseAudio") &&
           get(m.RegisterEffect, "Mix_RegisterEffect") && get(m.Playing, "Mix_Playing") &&
           get(m.PlayChannelTimed, "Mix_PlayChannelTimed") && get(m.Volume, "Mix_Volume");
    return m;
  }();
  return loaded;
}

// SDL reaches ALSA through dlopen, and ALSA writes every step of a failed open to standard
// error ("ALSA lib conf.c:5180: ..."), eight lines on a machine without a sound card. The same
// library opened here first is the one SDL then gets, so a handler set on it holds for SDL's
// use: the game says in one line of its own that it plays silently. The handler type is ALSA's
// snd_lib_error_handler_t, declared here so that the build needs no ALSA headers.
struct SdlAudio::QuietAlsa {
  using Handler = void (*)(const char* file, int line, const char* function, int err,
                           const char* fmt, ...);
  using SetHandler = int (*)(Handler);

  static void quiet(const char*, int, const char*, int, const char*, ...) {}

  QuietAlsa() {
    library = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    set = reinterpret_cast<SetHandler>(dlsym(library, "snd_lib_error_set_handler"));
    if (set) set(&quiet);
  }
  ~QuietAlsa() {
    if (!library) return;
    if (set) set(nullptr);  // ALSA's own handler again
    dlclose(library);
  }
  QuietAlsa(const QuietAlsa&) = delete;
  QuietAlsa& operator=(const QuietAlsa&) = delete;

  void* library = nullptr;  // none where ALSA is not installed: SDL then uses another driver
  SetHandler set = nullptr;
};

struct SdlAudio::MixFormat {
  SDL_AudioFormat format = AUDIO_F32SYS;
  int channels = kDeviceChannels;
  int rate = kDeviceRate;
  float headroom = 1.0f;  // kHeadroom when the post-mix limiter runs for this format
};

// One play's fall to silence. `remaining` < 0: not falling; the game thread starts the fall,
// the mixing thread runs it down to 0 and leaves it there.
struct SdlAudio::Fall {
  std::atomic<int> remaining{-1};
  int totalFrames = 1;
  const MixFormat* format = nullptr;
};

namespace {

void SDLCALL fallEffect(int /*channel*/, void* stream, int len, void* udata) {
  auto* fall = static_cast<SdlAudio::Fall*>(udata);
  const int remaining = fall->remaining.load();
  if (remaining < 0) return;
  const SdlAudio::MixFormat& f = *fall->format;
  int left = 0;
  if (f.format == AUDIO_F32SYS) {
    left = declick(static_cast<float*>(stream), len / (4 * f.channels), f.channels, remaining,
                   fall->totalFrames);
  } else if (f.format == AUDIO_S16SYS) {
    left = declick(static_cast<Sint16*>(stream), len / (2 * f.channels), f.channels, remaining,
                   fall->totalFrames);
  } else {
    std::memset(stream, f.format == AUDIO_U8 ? 0x80 : 0, static_cast<std::size_t>(len));
  }
  fall->remaining.store(left);
}

void SDLCALL postMix(void* udata, Uint8* stream, int len) {
  const auto* f = static_cast<const SdlAudio::MixFormat*>(udata);
  const float restore = 1.0f / f->headroom;
  if (f->format == AUDIO_F32SYS) {
    auto* s = reinterpret_cast<float*>(stream);
    for (int i = 0, n = len / 4; i < n; ++i) s[i] = limitMix(s[i] * restore);
  } else if (f->format == AUDIO_S16SYS) {
    auto* s = reinterpret_cast<Sint16*>(stream);
    for (int i = 0, n = len / 2; i < n; ++i)
      s[i] = static_cast<Sint16>(std::lround(limitMix(s[i] * restore / 32768.0f) * 32767.0f));
  }
}

// Mono float at the bank's rate → the device's format, rate and channel count.
std::vector<std::uint8_t> convert(const Pcm& pcm, const SdlAudio::MixFormat& f) {
  SDL_AudioCVT cvt;
  if (SDL_BuildAudioCVT(&cvt, AUDIO_F32SYS, 1, pcm.sampleRate, f.format,
                        static_cast<Uint8>(f.channels), f.rate) < 0)
    return {};
  const std::size_t inBytes = pcm.samples.size() * sizeof(float);
  std::vector<std::uint8_t> data(inBytes * static_cast<std::size_t>(std::max(1, cvt.len_mult)));
  // Scaled straight into the buffer SDL converts in place: a piece of music is megabytes, and
  // a scaled copy beside it would only raise the peak.
  float* scaled = reinterpret_cast<float*>(data.data());
  for (std::size_t i = 0; i < pcm.samples.size(); ++i) scaled[i] = pcm.samples[i] * f.headroom;
  if (cvt.needed) {
    cvt.buf = data.data();
    cvt.len = static_cast<int>(inBytes);
    if (SDL_ConvertAudio(&cvt) < 0) return {};
    data.resize(static_cast<std::size_t>(cvt.len_cvt));
  } else {
    data.resize(inBytes);
  }
  return data;
}

}  // namespace

bool SdlAudio::loadLibrary() {
  return mixer().ok;
}

SdlAudio::SdlAudio(const SoundBank& bank) : names_(bank.names()), renderer_(bank.renderer()) {
  open(bank);
}

void SdlAudio::open(const SoundBank& bank) {
  if (!mixer().ok) {
    error_ = "no audio: SDL2_mixer (libSDL2_mixer-2.0.so.0) could not be loaded";
    return;
  }
  quietAlsa_ = std::make_unique<QuietAlsa>();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = std::string("no audio: ") + SDL_GetError();
    quietAlsa_.reset();
    return;
  }
  subsystem_ = true;
  if (mixer().OpenAudio(kDeviceRate, AUDIO_F32SYS, kDeviceChannels, kChunkFrames) != 0) {
    error_ = std::string("no audio device: ") + Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystem_ = false;
    quietAlsa_.reset();
    return;
  }
  format_ = std::make_unique<MixFormat>();
  int rate = 0, channels = 0;
  Uint16 format = 0;
  mixer().QuerySpec(&rate, &format, &channels);
  format_->rate = rate;
  format_->format = format;
  format_->channels = channels;
  const bool limited = format == AUDIO_F32SYS || format == AUDIO_S16SYS;
  format_->headroom = limited ? kHeadroom : 1.0f;
  mixer().AllocateChannels(voices_.channelCount());
  const auto channelCount = static_cast<std::size_t>(voices_.channelCount());
  falls_ = std::make_unique<Fall[]>(2 * channelCount);
  for (std::size_t i = 0; i < 2 * channelCount; ++i) {
    falls_[i].format = format_.get();
    falls_[i].totalFrames = std::max(1, rate * kDeclickMs / 1000);
  }
  plays_.assign(channelCount, 0);
  armed_.assign(channelCount, false);
  if (limited) mixer().SetPostMix(postMix, format_.get());
  ok_ = true;

  for (const std::string& name : names_) {
    if (const synth::Recipe* recipe = bank.onDemand(name)) {
      recipes_.emplace(name, *recipe);
      if (bank.releasedWhenSilent(name)) releasable_.insert(name);
      continue;
    }
    const Pcm* pcm = bank.find(name);
    if (!pcm || pcm->samples.empty()) continue;
    Sound s;
    s.data = convert(*pcm, *format_);
    if (s.data.empty()) continue;
    s.chunk = mixer().QuickLoad_RAW(s.data.data(), static_cast<Uint32>(s.data.size()));
    if (s.chunk) sounds_.emplace(name, std::move(s));
  }
}

SdlAudio::~SdlAudio() {
  making_.clear();  // waits for the workers, which convert with SDL
  if (ok_) {
    mixer().HaltChannel(-1);
    mixer().SetPostMix(nullptr, nullptr);
    for (auto& [name, s] : sounds_) mixer().FreeChunk(s.chunk);  // the buffer stays ours
    sounds_.clear();
    mixer().CloseAudio();
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

SdlAudio::Fall& SdlAudio::fallOf(int channel, std::uint32_t play) {
  return falls_[2 * static_cast<std::size_t>(channel) + (play & 1u)];
}

void SdlAudio::armFall(int channel) {
  // The play before this one on the channel lost its effect when this play replaced it (the
  // mixer clears a channel's effects under its lock), so the other fall of the pair is free.
  const std::uint32_t play = ++plays_[static_cast<std::size_t>(channel)];
  Fall& fall = fallOf(channel, play);
  fall.remaining.store(-1);
  armed_[static_cast<std::size_t>(channel)] =
      mixer().RegisterEffect(channel, fallEffect, nullptr, &fall) != 0;
}

void SdlAudio::cut(int channel) {
  const auto c = static_cast<std::size_t>(channel);
  if (!armed_[c] || !mixer().Playing(channel)) {
    mixer().HaltChannel(channel);
    return;
  }
  fallOf(channel, plays_[c]).remaining.store(fallOf(channel, plays_[c]).totalFrames);
  falling_.push_back({channel, plays_[c]});
}

void SdlAudio::haltFallen() {
  for (auto it = falling_.begin(); it != falling_.end();) {
    const auto c = static_cast<std::size_t>(it->channel);
    if (plays_[c] != it->play) {  // the channel has a new voice since
      it = falling_.erase(it);
    } else if (fallOf(it->channel, it->play).remaining.load() == 0 ||
               !mixer().Playing(it->channel)) {
      mixer().HaltChannel(it->channel);
      it = falling_.erase(it);
    } else {
      ++it;
    }
  }
}

void SdlAudio::releaseFinished() {
  for (int c = 0; c < voices_.channelCount(); ++c)
    if (voices_.busy(c) && !mixer().Playing(c) && !waitingOn(c)) voices_.finish(c);
}

bool SdlAudio::waitingOn(int channel) const {
  return std::any_of(waiting_.begin(), waiting_.end(),
                     [&](const Waiting& w) { return voices_.channelOf(w.id) == channel; });
}

void SdlAudio::startMade() {
  for (auto it = making_.begin(); it != making_.end();) {
    if (it->second.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
      ++it;
      continue;
    }
    Made made = it->second.get();
    if (!made.pcm.samples.empty()) {
      ready_.insert_or_assign(it->first, std::move(made.pcm));
    } else if (!load(it->first, std::move(made.data))) {
      recipes_.erase(it->first);  // it cannot be made: later plays play nothing
    }
    it = making_.erase(it);
  }
  for (auto w = waiting_.begin(); w != waiting_.end();) {
    const int c = voices_.channelOf(w->id);
    if (c >= 0 && making_.find(w->sound) != making_.end()) {
      ++w;
      continue;
    }
    if (c >= 0) {  // else it was stopped or displaced while it waited
      loadReady(w->sound);
      auto made = sounds_.find(w->sound);
      if (made != sounds_.end() &&
          mixer().PlayChannel(c, made->second.chunk, w->loop ? -1 : 0) >= 0) {
        armFall(c);
        applyGain(c);
      } else
        voices_.finish(c);
    }
    w = waiting_.erase(w);
  }
  // A piece made ahead whose hold ended while it was being made is not kept.
  for (auto r = ready_.begin(); r != ready_.end();)
    r = held_.find(r->first) == held_.end() ? ready_.erase(r) : std::next(r);
}

bool SdlAudio::load(const std::string& name, std::vector<std::uint8_t> data) {
  Sound s;
  s.data = std::move(data);
  if (!s.data.empty())
    s.chunk = mixer().QuickLoad_RAW(s.data.data(), static_cast<Uint32>(s.data.size()));
  if (!s.chunk) return false;
  sounds_.insert_or_assign(name, std::move(s));
  return true;
}

bool SdlAudio::loadReady(std::string_view sound) {
  if (sounds_.find(sound) != sounds_.end()) return true;
  auto r = ready_.find(sound);
  return r != ready_.end() && load(r->first, convert(r->second, *format_));
}

void SdlAudio::releaseSilentPieces() {
  if (releasable_.empty() || !falling_.empty()) return;  // freeing a chunk halts its channel
  for (auto it = sounds_.begin(); it != sounds_.end();) {
    if (releasable_.find(it->first) != releasable_.end() && !voices_.isPlaying(it->first)) {
      // The buffer goes with the entry; a piece held ready keeps its PCM in `ready_`.
      mixer().FreeChunk(it->second.chunk);
      it = sounds_.erase(it);
    } else {
      ++it;
    }
  }
}

void SdlAudio::applyGain(int channel) {
  mixer().Volume(channel,
                 static_cast<int>(std::lround(voices_.channelGain(channel) * MIX_MAX_VOLUME)));
}

VoiceId SdlAudio::play(std::string_view sound, bool loop, int priority) {
  if (!ok_) return 0;
  loadReady(sound);  // a piece held ready is put in the device's format as it starts
  auto it = sounds_.find(sound);
  if (it == sounds_.end()) return playOnDemand(sound, loop, priority);
  releaseFinished();
  const VoiceTable::Started s = voices_.start(sound, loop, priority, -1);
  if (!s.id) return 0;
  applyGain(s.channel);
  if (mixer().PlayChannel(s.channel, it->second.chunk, loop ? -1 : 0) < 0) {
    voices_.finish(s.channel);
    return 0;
  }
  armFall(s.channel);
  return s.id;
}

void SdlAudio::make(const std::string& name, const synth::Recipe& recipe, bool ahead) {
  // Pieces made ahead are made one after another: a set of them at once would hold every
  // piece's working buffers together, tens of megabytes, for no gain (they are not due yet).
  std::shared_future<void> before;
  std::shared_ptr<std::promise<void>> done;
  if (ahead) {
    before = aheadQueue_;
    done = std::make_shared<std::promise<void>>();
    aheadQueue_ = done->get_future().share();
  }
  // One made ahead stays mono at the bank's rate, a quarter to a half of the device's format,
  // until it plays; one played now is converted here, off the game thread.
  auto work = [name, recipe, renderer = renderer_, format = *format_, before, done, ahead] {
    if (before.valid()) before.wait();
    Made out;
    out.pcm = renderer->render(name, recipe);
    if (!ahead) {
      out.data = convert(out.pcm, format);
      out.pcm = {};
    }
    if (done) done->set_value();
    return out;
  };
  std::future<Made> made;
  try {
    made = std::async(std::launch::async, work);
  } catch (const std::system_error&) {
    // No thread to be had: make it here, at the cost of a pause.
    std::promise<Made> now;
    now.set_value(work());
    made = now.get_future();
  }
  making_.emplace(name, std::move(made));
}

void SdlAudio::keepReady(std::string_view sound, bool keep) {
  auto recipe = recipes_.find(sound);
  if (!ok_ || recipe == recipes_.end()) return;  // made at load, or unknown: nothing to keep
  auto held = held_.find(sound);
  if (!keep) {
    if (held != held_.end() && --held->second <= 0) {
      held_.erase(held);
      ready_.erase(recipe->first);
    }
    return;
  }
  if (held == held_.end())
    held_.emplace(recipe->first, 1);
  else
    ++held->second;
  if (sounds_.find(sound) == sounds_.end() && ready_.find(sound) == ready_.end() &&
      making_.find(sound) == making_.end())
    make(recipe->first, recipe->second, true);
}

VoiceId SdlAudio::playOnDemand(std::string_view sound, bool loop, int priority) {
  auto recipe = recipes_.find(sound);
  if (recipe == recipes_.end()) return 0;
  if (making_.find(sound) == making_.end()) make(recipe->first, recipe->second, false);
  releaseFinished();
  const VoiceTable::Started s = voices_.start(sound, loop, priority, -1);
  if (!s.id) return 0;
  mixer().HaltChannel(s.channel);  // a voice it displaced is gone
  applyGain(s.channel);
  waiting_.push_back({s.id, std::string(sound), loop});
  return s.id;
}

void SdlAudio::stop(VoiceId id) {
  if (const int c = voices_.stop(id); c >= 0) cut(c);
}

void SdlAudio::stopAll(std::string_view sound) {
  for (int c : voices_.stopAll(sound)) cut(c);
}

bool SdlAudio::isPlaying(VoiceId id) const {
  const int c = voices_.channelOf(id);
  return c >= 0 && (mixer().Playing(c) || waitingOn(c));
}

bool SdlAudio::isPlaying(std::string_view sound) const {
  const std::vector<int> channels = voices_.channelsOf(sound);
  return std::any_of(channels.begin(), channels.end(),
                     [&](int c) { return mixer().Playing(c) != 0 || waitingOn(c); });
}

void SdlAudio::setGain(VoiceId id, double gain) {
  if (const int c = voices_.setGain(id, gain); c >= 0 && ok_) applyGain(c);
}

void SdlAudio::fade(VoiceId id, double targetGain, int fadeMs) {
  const int c = voices_.channelOf(id);
  voices_.fade(id, targetGain, fadeMs, false);
  if (c >= 0 && ok_) applyGain(c);  // a zero-length fade lands at once
}

void SdlAudio::fadeOut(VoiceId id, int fadeMs) {
  const int c = voices_.channelOf(id);
  voices_.fade(id, 0.0, fadeMs, true);
  if (c >= 0 && ok_ && !voices_.busy(c)) cut(c);
}

void SdlAudio::setMasterVolume(double volume) {
  voices_.setMasterVolume(volume);
  if (!ok_) return;
  for (int c = 0; c < voices_.channelCount(); ++c)
    if (voices_.busy(c)) applyGain(c);
}

double SdlAudio::masterVolume() const {
  return voices_.masterVolume();
}

void SdlAudio::update(int elapsedMs) {
  if (!ok_) return;
  haltFallen();
  startMade();
  releaseFinished();
  const VoiceTable::Advanced a = voices_.advance(elapsedMs);
  for (int c : a.ended) mixer().HaltChannel(c);
  for (int c : a.gainChanged) applyGain(c);
  releaseSilentPieces();
}

std::size_t SdlAudio::heldBytes() const {
  std::size_t bytes = 0;
  for (const auto& [name, s] : sounds_) bytes += s.data.size();
  for (const auto& [name, pcm] : ready_) bytes += pcm.samples.size() * sizeof(float);
  return bytes;
}

bool SdlAudio::hasSound(std::string_view sound) const {
  return std::binary_search(names_.begin(), names_.end(), sound);
}

}  // namespace engine
