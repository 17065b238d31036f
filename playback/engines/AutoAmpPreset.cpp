/*
 * Makes a preset safe to run by bounding each of its values.
 */
#include "playback/engines/AutoAmpPreset.h"

#include <algorithm>
#include <cmath>

namespace {

float Usable(float value, float fallback, float low, float high) {
  // The isfinite test comes first because std::clamp returns a NaN unchanged, since every
  // comparison with NaN is false.
  return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

}  // namespace

TAutoAmpPreset UsableAutoAmpPreset(const TAutoAmpPreset& preset) {
  const TAutoAmpPreset defaults;
  TAutoAmpPreset usable;
  usable.target_lev = Usable(preset.target_lev, defaults.target_lev, -60.0f, 0.0f);
  usable.quiet_lev = Usable(preset.quiet_lev, defaults.quiet_lev, -120.0f, 0.0f);
  usable.rate = Usable(preset.rate, defaults.rate, 0.0f, 200.0f);
  usable.delay = Usable(preset.delay, defaults.delay, 0.0f, 60000.0f);
  return usable;
}
