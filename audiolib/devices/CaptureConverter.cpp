/*
 * Turns interleaved device-format frames taken from a SampleRing into the recording's channel
 * count and rate. Read first collects output the resampler already holds. It then takes just
 * enough device frames at a time, maps their channels with MapChannels, and either writes them
 * straight out or feeds them to the resampler. captured_ and mapped_ are scratch buffers reused
 * across calls.
 */
#include "audiolib/devices/CaptureConverter.h"

#include <algorithm>

namespace audiolib {

CaptureConverter::CaptureConverter(DWORD deviceRate, DWORD deviceChans, DWORD rate, DWORD chans)
    : deviceChans_(deviceChans), chans_(chans) {
  // The resampler works in the recording's channel count because channels are mapped before
  // resampling.
  if (deviceRate != rate) resampler_ = std::make_unique<Resampler>(deviceRate, rate, chans);
}

size_t CaptureConverter::Read(SampleRing& ring, float* out, size_t outFrames, bool ended) {
  // Passing no input gathers frames the resampler kept from earlier calls.
  size_t written = resampler_ ? resampler_->Convert(nullptr, 0, out, outFrames) : 0;
  while (written < outFrames) {
    // At least one input frame is asked for, so the loop still moves when the resampler estimates
    // zero.
    const size_t wanted = resampler_ ? std::max<size_t>(1, resampler_->InputFramesFor(outFrames - written))
                                     : outFrames - written;
    // Only whole device frames are taken. A partial frame stays in the ring, and an empty ring
    // ends the loop.
    const size_t frames = std::min(wanted, ring.Readable() / deviceChans_);
    if (frames == 0) break;
    captured_.resize(frames * deviceChans_);
    ring.Read(captured_.data(), captured_.size());
    if (!resampler_) {
      MapChannels(captured_.data(), frames, out + written * chans_);
      written += frames;
      continue;
    }
    mapped_.resize(frames * chans_);
    MapChannels(captured_.data(), frames, mapped_.data());
    written += resampler_->Convert(mapped_.data(), frames, out + written * chans_, outFrames - written);
  }
  // Flushing happens only once the stream has ended and less than one whole device frame remains.
  if (ended && resampler_ && written < outFrames && ring.Readable() < deviceChans_) {
    written += resampler_->Flush(out + written * chans_, outFrames - written);
  }
  return written;
}

void CaptureConverter::MapChannels(const float* in, size_t frames, float* out) const {
  for (size_t f = 0; f < frames; ++f) {
    const float* frame = in + f * deviceChans_;
    float* target = out + f * chans_;
    // For example, stereo samples 0.2 and 0.6 become a mono 0.4.
    if (chans_ == 1 && deviceChans_ > 1) {
      float sum = 0;
      for (DWORD c = 0; c < deviceChans_; ++c) sum += frame[c];
      target[0] = sum / static_cast<float>(deviceChans_);
    } else if (deviceChans_ == 1) {
      std::fill(target, target + chans_, frame[0]);
    } else {
      for (DWORD c = 0; c < chans_; ++c) target[c] = c < deviceChans_ ? frame[c] : 0.0f;
    }
  }
}

}  // namespace audiolib
