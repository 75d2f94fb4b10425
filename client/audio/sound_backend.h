// What the game needs from an audio device: decode a file once, play a decoded
// sound once at a volume, and keep up to a few loops going on channels of their
// own. The SDL2_mixer implementation plays; tests put a recording double here.
#pragma once

#include <optional>
#include <string>

namespace morevanth {

class SoundBackend {
 public:
  using SoundId = int;
  static constexpr int kLoopChannels = 2;

  virtual ~SoundBackend() = default;

  // Whether an output device is open; a backend without one plays nothing.
  virtual bool available() const = 0;
  // Decodes the whole file into memory; the error on failure. May be called from
  // one other thread while the other calls run.
  virtual std::optional<SoundId> load(const std::string& path, std::string* error) = 0;
  // Plays once at volume 0..1 on a free channel; false when none was free.
  virtual bool play_once(SoundId sound, float volume) = 0;
  // Plays `sound` looping on loop channel 0..kLoopChannels-1, replacing what it played.
  virtual void play_loop(int loop_channel, SoundId sound, float volume) = 0;
  virtual void stop_loop(int loop_channel) = 0;
};

}  // namespace morevanth
