// SoundBackend on SDL2_mixer. Two channels are reserved for loops, the rest
// (30) play one-shot sounds. Without an audio device it prints one warning and
// every call does nothing. load() may run on one worker thread while the
// other calls run on the main thread.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "client/audio/sound_backend.h"

struct Mix_Chunk;

namespace morevanth {

class SdlMixerBackend final : public SoundBackend {
 public:
  // Opens the default device (SDL_AUDIODRIVER chooses the driver).
  SdlMixerBackend();
  ~SdlMixerBackend() override;
  SdlMixerBackend(const SdlMixerBackend&) = delete;
  SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

  bool available() const override { return open_; }
  std::optional<SoundId> load(const std::string& path, std::string* error) override;
  bool play_once(SoundId sound, float volume) override;
  void play_loop(int loop_channel, SoundId sound, float volume) override;
  void stop_loop(int loop_channel) override;

  // Bytes of decoded sample data held.
  std::size_t decoded_bytes() const;

 private:
  Mix_Chunk* chunk(SoundId sound) const;

  bool open_ = false;
  bool sdl_audio_started_ = false;
  mutable std::mutex chunks_mutex_;  // guards chunks_, which load() grows
  std::vector<Mix_Chunk*> chunks_;
};

}  // namespace morevanth
