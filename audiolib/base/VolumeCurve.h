// How a volume value becomes a gain (BASS_CONFIG_CURVE_VOL); GainOfVolume in
// audiolib/channels/VolumeAttribute.h applies it.
#pragma once

namespace audiolib {

enum class VolumeCurve {
  Linear,       // the gain is the value
  Logarithmic,  // 1 is 0 dB and every 0.01 below it is 1 dB less (0.5 = -50 dB); 0 is silence
};

}  // namespace audiolib
