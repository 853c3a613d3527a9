// SdlAudio: the Audio the player hears, on SDL2_mixer. Opens the device itself, converts the
// bank's PCM to the device's format once and owns those buffers; a VoiceTable decides channels.
// A sound the bank keeps as a recipe is synthesised on a worker thread when it is first played:
// its voice counts as playing at once and sounds from the first update() after it is ready.
// An effect (kOnFirstPlay) is kept from then on. A piece loaded on demand (music, large) is
// released by update() once no voice plays it, to be made again if played, unless keepReady
// holds it: then it is made ahead and kept, mono, until the hold ends, and converted as it plays. A
// voice stopped while it sounds falls to silence over a few ms (no click) before its channel is
// halted. Without a device it stays silent (ok() is false). Only one may exist at a time.
#pragma once

#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/audio/sound_bank.hpp"
#include "engine/audio/voice_table.hpp"

struct Mix_Chunk;

namespace engine {

class SdlAudio final : public Audio {
 public:
  // Takes what it needs from the bank; the bank may go away afterwards.
  explicit SdlAudio(const SoundBank& bank);
  ~SdlAudio() override;
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // Opens SDL2_mixer, which the first SdlAudio does otherwise, so a start can do it on a
  // thread of its own ahead of time. Safe on any thread; false when it cannot be loaded.
  static bool loadLibrary();

  bool ok() const { return ok_; }                      // a device is open
  const std::string& error() const { return error_; }  // why not, when !ok()

  VoiceId play(std::string_view sound, bool loop, int priority) override;
  void stop(VoiceId id) override;
  void stopAll(std::string_view sound) override;
  bool isPlaying(VoiceId id) const override;
  bool isPlaying(std::string_view sound) const override;
  void setGain(VoiceId id, double gain) override;
  void fade(VoiceId id, double targetGain, int fadeMs) override;
  void fadeOut(VoiceId id, int fadeMs) override;
  void setMasterVolume(double volume) override;
  double masterVolume() const override;
  void update(int elapsedMs) override;
  bool hasSound(std::string_view sound) const override;
  void keepReady(std::string_view sound, bool keep) override;
  // The sound is made and loaded, so a play starts it on this call's update.
  bool isReady(std::string_view sound) const {
    return sounds_.find(sound) != sounds_.end() || ready_.find(sound) != ready_.end();
  }

  // The bytes of sound it holds: every buffer in the device's format and every piece held ready.
  std::size_t heldBytes() const;

  struct MixFormat;  // the device's format, read by the mixing thread
  struct Fall;       // one play's fall to silence, run by the mixing thread

 private:
  struct Sound {
    std::vector<std::uint8_t> data;  // in the device's format; the chunk points into it
    Mix_Chunk* chunk = nullptr;
  };
  // What a worker made: `pcm` for a piece made ahead, else `data` in the device's format; both
  // empty for a piece that failed.
  struct Made {
    Pcm pcm;
    std::vector<std::uint8_t> data;
  };
  // A voice of a piece still being synthesised: it holds its channel, silent, until then.
  struct Waiting {
    VoiceId id = 0;
    std::string sound;
    bool loop = false;
  };
  void open(const SoundBank& bank);
  bool load(const std::string& name, std::vector<std::uint8_t> data);  // false: no chunk
  bool loadReady(std::string_view sound);  // a piece held ready into `sounds_`; false: none
  void releaseFinished();                  // frees the channels the mixer has played to their end
  void applyGain(int channel);
  VoiceId playOnDemand(std::string_view sound, bool loop, int priority);
  bool waitingOn(int channel) const;
  void startMade();            // loads the pieces made since, and starts their waiting voices
  void releaseSilentPieces();  // frees the pieces made on demand that no voice plays nor holds
  // A voice stopped mid-sound falls to silence over kDeclickMs on the mixing thread before its
  // channel halts, so a stop is no click. Each play arms the fall on its channel.
  Fall& fallOf(int channel, std::uint32_t play);
  void armFall(int channel);  // after each Mix_PlayChannel
  void cut(int channel);      // instead of Mix_HaltChannel for a stop
  void haltFallen();          // halts the channels whose fall is over
  // Starts a worker on it; one made `ahead` (held ready, not yet played) waits for the last.
  void make(const std::string& name, const synth::Recipe& recipe, bool ahead);

  bool subsystem_ = false;
  bool ok_ = false;
  struct QuietAlsa;  // ALSA's error lines kept off standard error while the device is ours
  std::unique_ptr<QuietAlsa> quietAlsa_;
  std::string error_;
  std::vector<std::string> names_;  // the bank's, so hasSound answers even without a device
  std::shared_ptr<const SoundCache> renderer_;  // the bank's: kept sounds, read or rendered
  std::map<std::string, Sound, std::less<>> sounds_;
  std::map<std::string, synth::Recipe, std::less<>> recipes_;  // the sounds made when played
  std::set<std::string, std::less<>> releasable_;  // of those, the ones freed when silent
  // Pieces held ready, mono at the bank's rate: a piece is in the device's format (in
  // `sounds_`) only while it plays, since a converted piece is two to four times the size.
  std::map<std::string, Pcm, std::less<>> ready_;
  std::map<std::string, std::future<Made>, std::less<>> making_;  // pieces being synthesised
  std::vector<Waiting> waiting_;
  std::map<std::string, int, std::less<>> held_;  // keepReady counts, by piece
  std::shared_future<void> aheadQueue_;           // done when the last piece made ahead is
  std::unique_ptr<MixFormat> format_;
  std::unique_ptr<Fall[]> falls_;     // two per channel, taken in turn by its plays
  std::vector<std::uint32_t> plays_;  // each channel's play count: which fall is its own
  std::vector<bool> armed_;           // the channel's current play has its fall registered
  struct Falling {
    int channel;
    std::uint32_t play;
  };
  std::vector<Falling> falling_;  // channels falling to silence, to halt once silent
  VoiceTable voices_;
};

}  // namespace engine
