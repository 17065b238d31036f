// Captured frames of the device's channel count made into the recording's, sample for sample when
// the rates agree.
#include "audiolib/devices/CaptureConverter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using audiolib::CaptureConverter;
using audiolib::SampleRing;

TEST(CaptureConverter, MapsTheDevicesChannelsOntoTheRecordings) {
  const struct {
    const char* what;
    DWORD deviceChans;
    DWORD chans;
    std::vector<float> captured;
    std::vector<float> expected;
  } cases[] = {
      {"mono on both channels", 1, 2, {0.1f, -0.2f, 0.3f}, {0.1f, 0.1f, -0.2f, -0.2f, 0.3f, 0.3f}},
      {"stereo averaged into mono", 2, 1, {0.2f, 0.4f, -0.5f, 0.5f}, {0.3f, 0.0f}},
      {"the first channels of more", 3, 2, {0.1f, 0.2f, 0.9f, 0.3f, 0.4f, 0.9f}, {0.1f, 0.2f, 0.3f, 0.4f}},
      {"silence on channels the device lacks", 2, 3, {0.1f, 0.2f}, {0.1f, 0.2f, 0.0f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleRing ring(64);
    ring.Write(c.captured.data(), c.captured.size());
    CaptureConverter converter(48000, c.deviceChans, 48000, c.chans);
    std::vector<float> out(64, 7.0f);
    const size_t frames = converter.Read(ring, out.data(), 64 / c.chans, false);
    ASSERT_EQ(frames * c.chans, c.expected.size());
    out.resize(c.expected.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_FLOAT_EQ(out[i], c.expected[i]) << i;
    EXPECT_EQ(ring.Readable(), 0u);
  }
}

// Only what the asked frames need is taken from the ring; the rest waits for the next read.
TEST(CaptureConverter, TakesOnlyWhatTheAskedFramesNeed) {
  SampleRing ring(64);
  const std::vector<float> captured = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  ring.Write(captured.data(), captured.size());
  CaptureConverter converter(48000, 1, 48000, 2);
  std::vector<float> out(4);
  ASSERT_EQ(converter.Read(ring, out.data(), 2, false), 2u);
  EXPECT_EQ(out, (std::vector<float>{0.1f, 0.1f, 0.2f, 0.2f}));
  EXPECT_EQ(ring.Readable(), 3u);
}

}  // namespace
