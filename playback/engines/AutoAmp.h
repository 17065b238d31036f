#pragma once
// TAutoAmp: the automatic gain effect an engine keeps on the channel it plays (see
// TAutoGainProcessor for what it does to the sound, TAutoAmpPreset for the meaning of its values).
//
// Threads: the owner's thread (the main thread) creates it and calls SetPreset, Add, Remove,
// Update and the destructor; those calls must not come from inside a DSP procedure of the
// channel. The processing runs as a DSP procedure on whatever thread reads the channel; it takes
// no lock, allocates nothing and picks up a preset handed over by Update at the start of a block.
// GainDb may be read from any thread.
//
// Samples: the channel must give its DSP procedures 32-bit float samples: a channel made with
// BASS_SAMPLE_FLOAT, or any channel while BASS_CONFIG_FLOATDSP is 1 (it must then stay 1 while
// the effect is on it).
#include <atomic>
#include <cstdint>

#include "audiolib/audiolib.h"
#include "playback/engines/AutoAmpPreset.h"
#include "playback/engines/AutoAmpPresetHandover.h"
#include "playback/engines/AutoGainProcessor.h"

class TAutoAmp {
 public:
  TAutoAmp() = default;
  ~TAutoAmp();  // removes the effect from its channel
  TAutoAmp(const TAutoAmp&) = delete;
  TAutoAmp& operator=(const TAutoAmp&) = delete;

  // The preset the next Add or Update puts in force; setting it changes nothing that plays.
  const TAutoAmpPreset& Preset() const { return FPreset; }
  void SetPreset(const TAutoAmpPreset& value) { FPreset = value; }

  // Puts the effect on `channel` at DSP `priority` (higher runs first), starting at 0 dB with the
  // current preset. On the channel it is already on, with the same priority, it changes nothing
  // (the gain goes on); with another priority it moves in the chain keeping its gain. On another
  // channel it leaves the old one first. False, with the effect off, when the channel is not
  // there (BASS_ErrorGetCode: BASS_ERROR_HANDLE), does not give float samples to DSPs, or
  // BASS_ChannelSetDSP fails (its error code).
  bool Add(DWORD channel, int priority);
  // Takes the effect off its channel (waits for a block being processed); the channel's sound is
  // then untouched. Harmless when it is off, also after the channel was freed.
  void Remove();
  // Hands the current preset to the running effect. The gain then moves to what the new preset
  // asks at no more than the new rate, so a change never clicks. Also fine while the effect is off.
  void Update();

  bool IsActive() const { return FDsp != 0; }
  DWORD Channel() const { return FChannel; }  // 0 when off
  // The gain applied at the end of the last 50 ms window, dB; 0 while off.
  double GainDb() const { return FGainDb.load(std::memory_order_relaxed); }

 private:
  static void Dsp(HDSP handle, DWORD channel, void* buffer, DWORD length, void* user);
  void Process(float* samples, DWORD bytes);
  bool Install(DWORD channel, int priority);

  TAutoAmpPreset FPreset;
  TAutoAmpPresetHandover FHandover;
  DWORD FChannel = 0;
  HDSP FDsp = 0;
  int FPriority = 0;

  // Touched only by the DSP while it is on the channel, and by Add while it is not.
  TAutoGainProcessor FProcessor;
  uint32_t FSeenPresetVersion = 0;
  unsigned FChans = 1;

  std::atomic<float> FGainDb{0.0f};
};
