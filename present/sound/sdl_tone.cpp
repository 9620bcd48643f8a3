// Tones through SDL audio: the device runs all the time and a callback plays
// whatever square wave the shared state asks for, silence otherwise.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <thread>

#include "present/sound/sdl_tone.h"
#include "process/quiet_errors.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double amplitude = 0.2 * 32767;  // loud enough, never harsh
// A device that stops taking samples must not hold the chart for longer than
// the tone itself plus this.
constexpr auto stallMargin = std::chrono::milliseconds(250);

// Shared with the audio thread; touched only under SDL_LockAudioDevice.
struct ToneState {
  double phase = 0;            // in cycles, 0 to 1
  double cyclesPerSample = 0;  // 0 for a rest
  std::int64_t samplesLeft = 0;
};

class AudioTone final : public ToneGenerator {
 public:
  // Leaves opened() false, and nothing held, when there is no device.
  AudioTone() {
    // Our own handlers note stop signals; SDL's would turn them into a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without a sound card the audio libraries complain on standard error; a
    // missing device only means silence.
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = 48000;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = &AudioTone::fill;
    wanted.userdata = &state_;
    SDL_AudioSpec got{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
      quitAudio();
      return;
    }
    sampleRate_ = got.freq;
    SDL_PauseAudioDevice(device_, 0);
  }

  ~AudioTone() override {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    quitAudio();
  }

  bool opened() const { return device_ != 0; }

  // The last part of SDL in use ends SDL.
  static void quitAudio() {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

  void playTone(float hertz, float ticks) override {
    const double seconds = toneSeconds(ticks);
    if (seconds == 0) return;
    waitForEarlierTone();
    // A pitch that is no real positive frequency sounds as a rest.
    const double step = (std::isfinite(hertz) && hertz > 0) ? double(hertz) / sampleRate_ : 0;
    SDL_LockAudioDevice(device_);
    state_.phase = 0;
    state_.cyclesPerSample = step;
    state_.samplesLeft = std::llround(seconds * sampleRate_);
    SDL_UnlockAudioDevice(device_);
    soundingUntil_ = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds));
  }

  void silence() override {
    SDL_LockAudioDevice(device_);
    state_.samplesLeft = 0;
    SDL_UnlockAudioDevice(device_);
  }

 private:
  // Runs on the audio thread with the device locked.
  static void fill(void* userdata, Uint8* stream, int bytes) {
    ToneState& tone = *static_cast<ToneState*>(userdata);
    auto* out = reinterpret_cast<Sint16*>(stream);
    const int count = bytes / int(sizeof(Sint16));
    for (int i = 0; i < count; ++i) {
      out[i] = 0;
      if (tone.samplesLeft <= 0) continue;
      --tone.samplesLeft;
      if (tone.cyclesPerSample == 0) continue;
      out[i] = Sint16(tone.phase < 0.5 ? amplitude : -amplitude);
      tone.phase += tone.cyclesPerSample;
      tone.phase -= std::floor(tone.phase);
    }
  }

  bool stillSounding() {
    SDL_LockAudioDevice(device_);
    const bool sounding = state_.samplesLeft > 0;
    SDL_UnlockAudioDevice(device_);
    return sounding;
  }

  void waitForEarlierTone() {
    const auto giveUp = soundingUntil_ + stallMargin;
    while (stillSounding() && Clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  ToneState state_;
  SDL_AudioDeviceID device_ = 0;
  int sampleRate_ = 48000;
  Clock::time_point soundingUntil_{};
};

}  // namespace

std::unique_ptr<ToneGenerator> openAudioTone() {
  auto tone = std::make_unique<AudioTone>();
  if (!tone->opened()) return openSilentTone();
  return tone;
}

}  // namespace pelmorin
