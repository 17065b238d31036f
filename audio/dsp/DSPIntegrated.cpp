/*
 * Implements the three built-in effects: the equaliser and compressor as library FX, and the gain
 * as the module's own DSP callback. SetDSP installs or removes an effect. UpdateDSP parses the
 * item's Params text and applies the clamped values. CreateIntegratedDSP picks the class for the
 * item's kind. Each destructor removes its effect, so no callback outlives its object.
 */
#include "audio/dsp/DSPIntegrated.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

#include "settings/format/FloatText.h"
#include "settings/system/BaseType.h"

namespace {

constexpr int kMaxEqBands = 32;
// Ranges of the stored values. Values beyond them would overflow the filters (an equaliser band at
// +200 dB, a compressor threshold of 1e38 dB) and fill the channel with infinities.
constexpr int kEqGainDb = 15;  // each band -15..+15 dB
constexpr double kCompressorGainDb = 60;  // make-up gain -60..+60 dB
constexpr double kCompressorLowestThresholdDb = -60;  // threshold -60..0 dB
constexpr double kCompressorHighestRatio = 100;  // ratio 1..100
constexpr double kCompressorShortestMs = 0.01;
constexpr double kCompressorLongestAttackMs = 1000;
constexpr double kCompressorLongestReleaseMs = 5000;

// A whole number of dB as the equaliser stores it; 0 when the line is no integer.
int IntegerOrZero(const std::string& line) {
  int value = 0;
  const char* end = line.data() + line.size();
  const auto [next, error] = std::from_chars(line.data(), end, value);
  // The whole line must be the number: "12dB", " 3" and "+3" (from_chars takes no plus sign) all
  // give 0.
  return error == std::errc() && next == end ? value : 0;
}

// The numbers of all lines, or nothing when one of them is no number ("." decimals).
std::optional<std::vector<double>> Numbers(const TStringList& lines) {
  std::vector<double> numbers;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::optional<double> value = SettingsTextToFloat(lines.Strings(i));
    // A non-finite value also rejects the whole list. An empty list gives an empty vector, not
    // nothing.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    numbers.push_back(*value);
  }
  return numbers;
}

void RemoveFX(DWORD chan, DWORD& fx) {
  // The handle is cleared in every case, so a second call does nothing.
  if (fx != 0) BASS_ChannelRemoveFX(chan, fx);
  fx = 0;
}

}  // namespace

// --- Equaliser ---

TIntegratedDSPEq::~TIntegratedDSPEq() { RemoveFX(Chan, HFX); }

int TIntegratedDSPEq::BandCount() const {
  // For example, BandsNum 10 with 8 EQBands entries gives 8 bands; the result is always within
  // 0..32.
  return std::clamp(std::min(FSettings.BandsNum(), FSettings.EQBands().Count()), 0, kMaxEqBands);
}

void TIntegratedDSPEq::SetDSP(bool A) {
  // Enabling an equaliser that is already installed replaces it, so every band gain returns to 0
  // until the next UpdateDSP.
  RemoveFX(Chan, HFX);
  if (!A) return;
  HFX = BASS_ChannelSetFX(Chan, BASS_FX_BFX_PEAKEQ, kDSPManagerPriority);
  if (HFX == 0) return;
  for (int band = 0; band < BandCount(); ++band) {
    BASS_BFX_PEAKEQ params{};
    params.lBand = band;
    params.fBandwidth = FSettings.Bandwidth();
    params.fQ = 0;
    params.fCenter = static_cast<float>(FSettings.EQBands().Items(band).CenterFreq());
    params.fGain = 0;
    params.lChannel = BASS_BFX_CHANALL;
    BASS_FXSetParameters(HFX, &params);  // a centre above the channel's range stays out
  }
}

void TIntegratedDSPEq::UpdateDSP() {
  // The Params count must match BandsNum, not BandCount: with BandsNum 10 but 8 entries, ten
  // values are needed and only the first eight are applied.
  if (HFX == 0 || FD.Params().Count() != FSettings.BandsNum()) return;
  for (int band = 0; band < BandCount(); ++band) {
    BASS_BFX_PEAKEQ params{};
    params.lBand = band;
    // Reading the band back keeps the centre and bandwidth set by SetDSP; a band the effect does
    // not hold is skipped.
    if (!BASS_FXGetParameters(HFX, &params)) continue;
    // "20" is applied as 15, and "x" as 0.
    params.fGain = static_cast<float>(std::clamp(IntegerOrZero(FD.Params().Strings(band)), -kEqGainDb, kEqGainDb));
    BASS_FXSetParameters(HFX, &params);
  }
}

// --- Compressor ---

TIntegratedDSPCompressor::~TIntegratedDSPCompressor() { RemoveFX(Chan, HFX); }

void TIntegratedDSPCompressor::SetDSP(bool A) {
  if (!A) {
    RemoveFX(Chan, HFX);
  } else if (HFX == 0) {
    HFX = BASS_ChannelSetFX(Chan, BASS_FX_BFX_COMPRESSOR2, kDSPManagerPriority);
  }
}

void TIntegratedDSPCompressor::UpdateDSP() {
  // Requires exactly five values, in the order gain, threshold, ratio, attack, release.
  if (HFX == 0 || FD.Params().Count() != 5) return;
  const auto values = Numbers(FD.Params());
  if (!values) return;
  BASS_BFX_COMPRESSOR2 params{};
  const auto clamped = [&values](size_t index, double lowest, double highest) {
    return static_cast<float>(std::clamp((*values)[index], lowest, highest));
  };
  params.fGain = clamped(0, -kCompressorGainDb, kCompressorGainDb);
  params.fThreshold = clamped(1, kCompressorLowestThresholdDb, 0);
  params.fRatio = clamped(2, 1, kCompressorHighestRatio);
  params.fAttack = clamped(3, kCompressorShortestMs, kCompressorLongestAttackMs);
  params.fRelease = clamped(4, kCompressorShortestMs, kCompressorLongestReleaseMs);
  params.lChannel = BASS_BFX_CHANALL;
  BASS_FXSetParameters(HFX, &params);
}

// --- Gain ---

TIntegratedDSPGain::~TIntegratedDSPGain() { SetDSP(false); }

void TIntegratedDSPGain::SetDSP(bool A) {
  if (!A) {
    if (HFX != 0) BASS_ChannelRemoveDSP(Chan, HFX);
    HFX = 0;
    return;
  }
  if (HFX != 0) return;
  BASS_CHANNELINFO info{};
  // Float samples are assumed when the channel info cannot be read, when the channel is float, or
  // when DSP is forced to float; otherwise 8 or 16 bits according to the flag. The width is fixed
  // at install time.
  const bool floatChain =
      !BASS_ChannelGetInfo(Chan, &info) || (info.flags & BASS_SAMPLE_FLOAT) != 0 ||
      BASS_GetConfig(BASS_CONFIG_FLOATDSP) != 0;
  FSampleBits = floatChain ? 32 : (info.flags & BASS_SAMPLE_8BITS) ? 8 : 16;
  // `this` is the callback's user data, so the object must stay alive while the DSP is installed;
  // the destructor removes it.
  HFX = BASS_ChannelSetDSP(Chan, &TIntegratedDSPGain::GainDSP, this, kDSPManagerPriority);
}

void TIntegratedDSPGain::UpdateDSP() {
  if (FD.Params().Count() != 1) return;
  const auto values = Numbers(FD.Params());
  // The atomic store is picked up by the next buffer GainDSP processes.
  if (values) FData = (*values)[0];
}

void TIntegratedDSPGain::GainDSP(HDSP, DWORD, void* buffer, DWORD length, void* user) {
  auto& self = *static_cast<TIntegratedDSPGain*>(user);
  // For example, 6 dB gives 10^(6/20) ≈ 1.995.
  const double gainDb = std::clamp(self.FData.load(std::memory_order_relaxed), -60.0, 50.0);
  const double gain = std::pow(10.0, gainDb / 20);
  // Only 0 dB gives exactly 1, and then the buffer is left untouched.
  if (gain == 1.0) return;
  if (self.FSampleBits == 32) {
    auto* samples = static_cast<float*>(buffer);
    const float g = static_cast<float>(gain);
    for (DWORD i = 0; i < length / sizeof(float); ++i) samples[i] *= g;
  } else if (self.FSampleBits == 16) {
    auto* samples = static_cast<int16_t*>(buffer);
    for (DWORD i = 0; i < length / sizeof(int16_t); ++i) {
      // 20000 at +6 dB rounds to 39905 and is clamped to 32767.
      samples[i] = static_cast<int16_t>(std::clamp(std::lround(samples[i] * gain), -32768L, 32767L));
    }
  } else {
    auto* samples = static_cast<uint8_t*>(buffer);
    for (DWORD i = 0; i < length; ++i) {
      // 8-bit samples are unsigned and centred on 128: 200 at +6 dB gives 72 × 1.995 ≈ 144, plus
      // 128 = 272, clamped to 255.
      samples[i] = static_cast<uint8_t>(std::clamp(std::lround((samples[i] - 128) * gain) + 128, 0L, 255L));
    }
  }
}

std::unique_ptr<TIntegratedDSP> CreateIntegratedDSP(TDSPItemC& item, DWORD chan,
                                                    const TSystemIniBase& settings) {
  switch (item.IntDSPKind()) {
    case TIntDSPKind::dspEqualizer:
      return std::make_unique<TIntegratedDSPEq>(item, chan, settings);
    case TIntDSPKind::dspCompressor:
      return std::make_unique<TIntegratedDSPCompressor>(item, chan);
    case TIntDSPKind::dspGain:
      return std::make_unique<TIntegratedDSPGain>(item, chan);
  }
  // Reached for a kind outside the three cases, so callers receive a null pointer.
  return nullptr;
}
