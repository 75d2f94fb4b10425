/*
 * Opens the audio device in the constructor, decodes files into chunks_ and plays them by id,
 * where an id is the index of a chunk in that vector. Chunks are only appended until the
 * destructor frees them, so an id or chunk pointer stays valid for the life of the backend. open_
 * is set once the device and channels are ready, and loading and playback check it first.
 */
#include "client/audio/sdl_mixer_backend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "shared/console.h"

namespace morevanth {
namespace {

constexpr int kChannels = 32;

// Scales 0..1 to the mixer's integer range of 0 to 128, so 0.3 gives 38.4 and rounds to 38. Values
// outside the range are clamped. NaN and infinities become silence, because clamp would let NaN
// through to lround.
int mixer_volume(float volume) {
  if (!std::isfinite(volume)) return 0;
  return static_cast<int>(std::lround(std::clamp(volume, 0.0F, 1.0F) * MIX_MAX_VOLUME));
}

}  // namespace

SdlMixerBackend::SdlMixerBackend() {
  // Starts SDL audio only if nobody else has, and remembers it, so that this object shuts down
  // only what it started.
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      console_print(std::string("[yellow]⚠️  No audio device (") + SDL_GetError() +
                    "): sound is off[/yellow]");
      return;
    }
    sdl_audio_started_ = true;
  }
  Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
  if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    console_print(std::string("[yellow]⚠️  No audio device (") + Mix_GetError() +
                  "): sound is off[/yellow]");
    Mix_Quit();
    if (sdl_audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    // Cleared so the destructor does not quit the subsystem a second time.
    sdl_audio_started_ = false;
    return;
  }
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kLoopChannels);  // channels 0 and 1 never take one-shot sounds
  open_ = true;
}

// Playback is halted before the chunks are freed, since a playing channel still reads its samples.
// No lock is taken, so a load() on another thread must have finished by now.
SdlMixerBackend::~SdlMixerBackend() {
  if (open_) {
    Mix_HaltChannel(-1);
    for (Mix_Chunk* c : chunks_) Mix_FreeChunk(c);
    chunks_.clear();
    Mix_CloseAudio();
    Mix_Quit();
  }
  if (sdl_audio_started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::optional<SoundBackend::SoundId> SdlMixerBackend::load(const std::string& path, std::string* error) {
  if (!open_) {
    if (error != nullptr) *error = "no audio device";
    return std::nullopt;
  }
  // Decoding takes the time and runs unlocked (SDL keeps its error text per thread).
  Mix_Chunk* c = Mix_LoadWAV(path.c_str());
  if (c == nullptr) {
    if (error != nullptr) *error = Mix_GetError();
    return std::nullopt;
  }
  // Only the append is locked, so a long decode does not hold up playback on the main thread. The
  // first sound loaded gets id 0.
  std::lock_guard lock(chunks_mutex_);
  chunks_.push_back(c);
  return static_cast<SoundId>(chunks_.size() - 1);
}

// Answers null for an id out of range. The pointer may be used after the lock is released: growing
// the vector moves the pointers, not the chunks they point to.
Mix_Chunk* SdlMixerBackend::chunk(SoundId sound) const {
  std::lock_guard lock(chunks_mutex_);
  if (sound < 0 || static_cast<std::size_t>(sound) >= chunks_.size()) return nullptr;
  return chunks_[static_cast<std::size_t>(sound)];
}

bool SdlMixerBackend::play_once(SoundId sound, float volume) {
  Mix_Chunk* c = chunk(sound);
  if (!open_ || c == nullptr) return false;
  // The channel is known only once playing starts: hold the mixer so no sample
  // goes out at the channel's previous volume.
  SDL_LockAudio();
  // Channel -1 asks for any free unreserved channel, and the result is -1 when all are busy. The
  // sound is then dropped, and no volume is touched.
  const int channel = Mix_PlayChannel(-1, c, 0);
  if (channel >= 0) Mix_Volume(channel, mixer_volume(volume));
  SDL_UnlockAudio();
  return channel >= 0;
}

void SdlMixerBackend::play_loop(int loop_channel, SoundId sound, float volume) {
  Mix_Chunk* c = chunk(sound);
  if (!open_ || c == nullptr || loop_channel < 0 || loop_channel >= kLoopChannels) return;
  // The channel is known in advance here, so it is silenced and given its volume before the new
  // loop starts, with no need to hold the mixer. The final -1 repeats without end.
  Mix_HaltChannel(loop_channel);
  Mix_Volume(loop_channel, mixer_volume(volume));
  Mix_PlayChannel(loop_channel, c, -1);
}

void SdlMixerBackend::stop_loop(int loop_channel) {
  if (!open_ || loop_channel < 0 || loop_channel >= kLoopChannels) return;
  Mix_HaltChannel(loop_channel);
}

// Counts each load separately, so a file loaded twice counts twice.
std::size_t SdlMixerBackend::decoded_bytes() const {
  std::lock_guard lock(chunks_mutex_);
  std::size_t total = 0;
  for (const Mix_Chunk* c : chunks_) total += c->alen;
  return total;
}

}  // namespace morevanth
