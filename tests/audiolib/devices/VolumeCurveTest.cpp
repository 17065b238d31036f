// BASS_CONFIG_CURVE_VOL on the volume of a channel that plays on an output device (the virtual back
// end, with a hand-driven clock): the logarithmic curve turns a volume move into a move in dB.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "VirtualDeviceList.h"
#include "audiolib/audiolib.h"
#include "audiolib/devices/Devices.h"
#include "audiolib/devices/VirtualDevices.h"

using audiolib::Devices;
using audiolib::VirtualDevices;

namespace {

constexpr DWORD kRate = 48000;
constexpr size_t kFadeFrames = kRate / 2;  // 500 ms

DWORD Ones(HSTREAM, void* buffer, DWORD length, void*) {
  auto* samples = static_cast<float*>(buffer);
  for (DWORD i = 0; i < length / sizeof(float); ++i) samples[i] = 1.0f;
  return length;
}

struct CurveFadeCase {
  const char* name;
  float from, to;
  double (*expectedGain)(double progress);  // progress 0..1 through the fade
};

class DeviceVolumeCurve : public testing::TestWithParam<CurveFadeCase> {
 protected:
  DeviceVolumeCurve() : list_("output|Speakers|spk|default") {
    VirtualDevices::Instance().Reset();
    VirtualDevices::Instance().SetManualClock(true);
    VirtualDevices::Instance().SetOutputTap("spk", [this](const float* samples, size_t frames,
                                                          DWORD channels, DWORD) {
      for (size_t f = 0; f < frames; ++f) left_.push_back(samples[f * channels]);
    });
    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 1);
  }
  ~DeviceVolumeCurve() override {
    BASS_SetConfig(BASS_CONFIG_CURVE_VOL, 0);
    if (BASS_SetDevice(1)) BASS_Free();
    VirtualDevices::Instance().Reset();
  }

  VirtualDeviceList list_;
  std::vector<float> left_;  // what the device played on its first channel
};

TEST_P(DeviceVolumeCurve, ReachesEachGainAtTheFrameTheCurvePredicts) {
  const CurveFadeCase& c = GetParam();
  ASSERT_TRUE(BASS_Init(1, kRate, 0, nullptr, nullptr));
  const HSTREAM stream = BASS_StreamCreate(kRate, 2, BASS_SAMPLE_FLOAT, Ones, nullptr);
  ASSERT_TRUE(BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, c.from));
  ASSERT_TRUE(BASS_ChannelSlideAttribute(stream, BASS_ATTRIB_VOL, c.to, 500));
  ASSERT_TRUE(BASS_ChannelPlay(stream, 0));
  for (int i = 0; i < 80; ++i) {
    Devices::Instance().Output(1)->Update();
    VirtualDevices::Instance().AdvanceMs(10);
  }
  size_t start = 0;  // the channel's first frame: every gain here is above 0 at the start
  while (start < left_.size() && left_[start] == 0.0f) ++start;
  ASSERT_GE(left_.size(), start + kFadeFrames + 2000);
  for (size_t n : {size_t{0}, size_t{1}, size_t{6000}, size_t{12000}, size_t{18000},
                   kFadeFrames - 1}) {
    const double expected = c.expectedGain(double(n) / kFadeFrames);
    EXPECT_NEAR(left_[start + n], expected, 1e-5 + expected * 1e-4) << "frame " << n;
  }
  for (size_t n : {kFadeFrames, kFadeFrames + 1999}) {
    EXPECT_NEAR(left_[start + n], c.expectedGain(1.0), 1e-6) << "after the fade, frame " << n;
  }
  BASS_StreamFree(stream);
}

// 1 is 0 dB and every 0.01 below it is 1 dB less.
INSTANTIATE_TEST_SUITE_P(
    Logarithmic, DeviceVolumeCurve,
    testing::Values(
        CurveFadeCase{"Out", 1.0f, 0.0f,
                      [](double p) { return p >= 1.0 ? 0.0 : std::pow(10.0, -100.0 * p / 20.0); }},
        CurveFadeCase{"Duck", 1.0f, 0.8f, [](double p) { return std::pow(10.0, -20.0 * p / 20.0); }},
        CurveFadeCase{"In", 0.9f, 1.0f,
                      [](double p) { return std::pow(10.0, -10.0 * (1.0 - p) / 20.0); }}),
    [](const testing::TestParamInfo<CurveFadeCase>& info) { return info.param.name; });

}  // namespace
