#pragma once
// The signal path of the automatic gain effect: a slow gain control on interleaved float samples.
//
// Level: the RMS of the input (before the gain) over all channels, in windows of kWindowMs
// (rounded to whole frames), whatever the size of the blocks.
// At the end of each window the gain the level asks for is target_lev - level, held to
// kMinGainDb..kMaxGainDb. A window quieter than quiet_lev leaves everything as it is (the gain,
// and the time counted off target). Otherwise, when that gain is within kDeadBandDb of the
// current one the level is on target and the time off target starts again from 0; else the
// window's length is added to the time off target, and once that reaches the preset's delay the
// gain follows: during the next window it moves toward the asked gain by at most rate x window
// length dB, and it goes on following (window by window, whatever the dead band) until it has
// arrived. The gain moves by the same number of dB on every sample frame of a window, so it never
// steps, also not at the edges of blocks or windows.
//
// Peak guard: when the gain would take a frame's largest sample above full scale (1.0), the gain
// drops at once to just below full scale for that frame (no look-ahead, no clipping: the frame is
// scaled, not cut) and climbs back from there at the rate; so no output sample is ever above 1.0
// in magnitude, also for input beyond full scale (NaN samples excepted).
//
// Single-threaded: one thread (the one that mixes the channel) calls Start, SetPreset and Process;
// nothing allocates after construction.
#include <cstddef>

#include "playback/engines/AutoAmpPreset.h"

class TAutoGainProcessor {
 public:
  static constexpr double kMinGainDb = -20.0;
  static constexpr double kMaxGainDb = 20.0;
  static constexpr double kWindowMs = 50.0;
  static constexpr double kDeadBandDb = 1.0;

  // Begins anew at 0 dB for samples at sampleRate Hz with chans channels (both at least 1).
  void Start(unsigned sampleRate, unsigned chans);
  // Takes a new preset (made usable first); the gain goes on from where it is.
  void SetPreset(const TAutoAmpPreset& preset);
  // Applies the gain in place to `frames` frames of interleaved samples.
  void Process(float* samples, size_t frames);
  // The gain at the end of the last whole window, dB.
  double GainDb() const { return lastGainDb_; }

 private:
  void EndWindow();
  // The gain change, dB, to spread over the next window.
  double NextWindowChangeDb(double levelDb, double gainDb);

  TAutoAmpPreset preset_;
  size_t chans_ = 1;
  size_t windowFrames_ = 1;
  double windowMs_ = kWindowMs;  // the window's true length (a whole number of frames)

  double sumSquares_ = 0.0;  // of the window so far
  size_t framesInWindow_ = 0;

  double gain_ = 1.0;        // linear
  double stepFactor_ = 1.0;  // gain_ is multiplied by this on every frame of the current window
  double offTargetMs_ = 0.0;
  bool following_ = false;
  double lastGainDb_ = 0.0;
};
