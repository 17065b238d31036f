#include "playback/engines/AutoGainProcessor.h"

#include <algorithm>
#include <cmath>

namespace {

// Mean squares below this (-200 dBFS) are taken as this, so silence has a finite level.
constexpr double kSilentMeanSquare = 1e-20;
// The peak guard holds a frame's largest sample to this: a hair below full scale, so the float
// rounding of gain and product cannot take it over.
constexpr double kGuardedPeak = 1.0 - 1e-6;
// The peak guard never takes the gain below this (-120 dB), so an infinite sample cannot leave it
// at 0, from where it could not climb back.
constexpr double kLowestGuardGain = 1e-6;

double DbToFactor(double db) { return std::pow(10.0, db / 20.0); }

}  // namespace

void TAutoGainProcessor::Start(unsigned sampleRate, unsigned chans) {
  chans_ = std::max(chans, 1u);
  windowFrames_ = std::max<size_t>(1, static_cast<size_t>(std::lround(sampleRate * kWindowMs / 1000.0)));
  windowMs_ = 1000.0 * static_cast<double>(windowFrames_) / std::max(sampleRate, 1u);
  sumSquares_ = 0.0;
  framesInWindow_ = 0;
  gain_ = 1.0;
  stepFactor_ = 1.0;
  offTargetMs_ = 0.0;
  following_ = false;
  lastGainDb_ = 0.0;
}

void TAutoGainProcessor::SetPreset(const TAutoAmpPreset& preset) { preset_ = UsableAutoAmpPreset(preset); }

void TAutoGainProcessor::Process(float* samples, size_t frames) {
  for (size_t frame = 0; frame < frames; ++frame, samples += chans_) {
    float peak = 0.0f;
    double squares = 0.0;
    for (size_t c = 0; c < chans_; ++c) {
      const float sample = samples[c];
      squares += static_cast<double>(sample) * sample;
      peak = std::max(peak, std::fabs(sample));
    }
    sumSquares_ += squares;
    gain_ *= stepFactor_;
    if (gain_ * peak > kGuardedPeak) gain_ = std::max(kGuardedPeak / peak, kLowestGuardGain);
    const float gain = static_cast<float>(gain_);
    for (size_t c = 0; c < chans_; ++c) samples[c] *= gain;
    if (++framesInWindow_ == windowFrames_) EndWindow();
  }
}

void TAutoGainProcessor::EndWindow() {
  const double meanSquare = sumSquares_ / static_cast<double>(windowFrames_ * chans_);
  const double levelDb = 10.0 * std::log10(std::max(meanSquare, kSilentMeanSquare));
  sumSquares_ = 0.0;
  framesInWindow_ = 0;
  lastGainDb_ = 20.0 * std::log10(gain_);
  const double changeDb = NextWindowChangeDb(levelDb, lastGainDb_);
  stepFactor_ = DbToFactor(changeDb / static_cast<double>(windowFrames_));
}

double TAutoGainProcessor::NextWindowChangeDb(double levelDb, double gainDb) {
  if (!std::isfinite(levelDb) || levelDb < preset_.quiet_lev) return 0.0;
  const double wantedDb = std::clamp(preset_.target_lev - levelDb, kMinGainDb, kMaxGainDb);
  const double offDb = wantedDb - gainDb;
  if (!following_) {
    if (std::fabs(offDb) <= kDeadBandDb) {
      offTargetMs_ = 0.0;
      return 0.0;
    }
    offTargetMs_ += windowMs_;
    if (offTargetMs_ < preset_.delay) return 0.0;
    following_ = true;
  }
  const double maxChangeDb = preset_.rate * windowMs_ / 1000.0;
  if (std::fabs(offDb) <= maxChangeDb) {
    following_ = false;
    offTargetMs_ = 0.0;
    return offDb;
  }
  return std::clamp(offDb, -maxChangeDb, maxChangeDb);
}
