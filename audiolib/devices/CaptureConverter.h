// Captured samples in the device's format made into the recording's: the channel count and the
// rate the recording asked for, when the input device could not run at them.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "audiolib/audiolib.h"
#include "audiolib/devices/SampleRing.h"
#include "audiolib/mixer/Resampler.h"

namespace audiolib {

// A mono device's samples go to every channel; a device with more channels than asked gives the
// average of all its channels to a mono recording, else its first channels (channels it lacks are
// silent). The rate is converted by libswresample. Used by the one thread that reads the
// recording (the consumer side of the ring). Throws AudioError(FORMAT) when the rate conversion
// cannot be set up.
class CaptureConverter {
 public:
  CaptureConverter(DWORD deviceRate, DWORD deviceChans, DWORD rate, DWORD chans);
  CaptureConverter(const CaptureConverter&) = delete;
  CaptureConverter& operator=(const CaptureConverter&) = delete;

  // Writes up to `outFrames` frames of the recording's format to `out`, taking from `ring` (which
  // holds interleaved frames of the device's format) only what they need. With `ended` (no more
  // samples will come) the conversion's last frames are given once the ring is empty. Returns the
  // frames written.
  size_t Read(SampleRing& ring, float* out, size_t outFrames, bool ended);

 private:
  void MapChannels(const float* in, size_t frames, float* out) const;

  const DWORD deviceChans_;
  const DWORD chans_;
  std::unique_ptr<Resampler> resampler_;  // null when the rates are the same
  std::vector<float> captured_;           // device frames taken from the ring
  std::vector<float> mapped_;             // those frames in the recording's channels
};

}  // namespace audiolib
