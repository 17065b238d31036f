/*
 * Runs a multi-band peaking equaliser. Each BASS_BFX_PEAKEQ record is validated and stored in its
 * band slot, and Process rebuilds the filters after a change. Bands that apply to all channels run
 * as one cascade, and bands with a channel mask then run one by one over their channels.
 */
#include "audiolib/dsp/PeakingEqualiserEffect.h"

#include <cmath>

#include "audiolib/base/ErrorState.h"

namespace audiolib {

PeakingEqualiserEffect::PeakingEqualiserEffect(DWORD sampleRate, DWORD chans)
    : sampleRate_(sampleRate), chans_(chans) {}

void PeakingEqualiserEffect::SetParameters(const void* record) {
  const auto& p = *static_cast<const BASS_BFX_PEAKEQ*>(record);
  if (p.lBand < 0 || p.lBand >= kMaxBands) throw AudioError(BASS_ERROR_ILLPARAM);
  if (!(p.fCenter > 0) || !(p.fCenter < sampleRate_ / 2.0f)) throw AudioError(BASS_ERROR_ILLPARAM);
  if (!(p.fQ > 0) && !(p.fBandwidth > 0)) throw AudioError(BASS_ERROR_ILLPARAM);
  if (!std::isfinite(p.fGain)) throw AudioError(BASS_ERROR_ILLPARAM);
  std::lock_guard lock(mutex_);
  bands_[p.lBand] = Band{p, true};
  changed_ = true;
}

void PeakingEqualiserEffect::GetParameters(void* record) const {
  auto& p = *static_cast<BASS_BFX_PEAKEQ*>(record);
  if (p.lBand < 0 || p.lBand >= kMaxBands) throw AudioError(BASS_ERROR_ILLPARAM);
  std::lock_guard lock(mutex_);
  // Reading a band that was never set fails with ILLPARAM rather than returning default values.
  if (!bands_[p.lBand].set) throw AudioError(BASS_ERROR_ILLPARAM);
  p = bands_[p.lBand].params;
}

void PeakingEqualiserEffect::Process(float* samples, size_t frames) {
  {
    std::lock_guard lock(mutex_);
    if (changed_) {
      activeCount_ = 0;
      for (int i = 0; i < kMaxBands; ++i) {
        const Band& band = bands_[i];
        ActiveBand& target = active_[i];
        // A band at 0 dB passes everything unchanged: it costs nothing.
        target.active = band.set && band.params.fGain != 0;
        if (!target.active) continue;
        const BASS_BFX_PEAKEQ& p = band.params;
        target.filter.SetCoefficients(BiquadCoefficients::Peaking(
            sampleRate_, p.fCenter, p.fGain, {p.fQ > 0 ? p.fQ : 0.0, p.fBandwidth}));
        target.channelMask = p.lChannel;
        // This is the highest active band plus one, so later loops stop there; with bands 0 and 3
        // active it is 4, and bands 1 and 2 are skipped by their flag.
        activeCount_ = i + 1;
      }
      cascadeCount_ = 0;
      for (int i = 0; i < activeCount_; ++i) {
        if (active_[i].active && active_[i].channelMask == BASS_BFX_CHANALL) {
          cascade_[cascadeCount_++] = &active_[i].filter;
        }
      }
      changed_ = false;
    }
  }
  // Cascade bands run first and masked bands after, so a masked band filters the output of the
  // all-channel ones.
  BiquadFilter::ProcessCascade(cascade_.data(), cascadeCount_, samples, frames, chans_);
  for (int i = 0; i < activeCount_; ++i) {
    ActiveBand& band = active_[i];
    if (!band.active || band.channelMask == BASS_BFX_CHANALL) continue;
    band.filter.Process(samples, frames, chans_, band.channelMask);
  }
}

}  // namespace audiolib
