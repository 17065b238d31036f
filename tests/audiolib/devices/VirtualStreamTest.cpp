/*
 * Drives virtual device streams opened through OpenDeviceStream. Their devices come from the list
 * the fixture installs with a VirtualDeviceList, and their timing comes from the shared
 * VirtualDevices singleton. Each stream gets a fill callback taking (samples, frames) and an
 * optional event callback taking a DeviceStreamEvent. With the manual clock on, nothing runs until
 * AdvanceMs, so frame counts are exact. The singleton also offers per-device hooks: output taps,
 * input generators, input files, and lost, busy and failure switches. The tests check frame
 * accounting, sample routing, device loss, refused formats, and the real-time clock thread.
 */
#include "audiolib/devices/VirtualStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <mutex>
#include <vector>

#include "AudioFixtures.h"
#include "VirtualDeviceList.h"
#include "audiolib/base/ErrorState.h"
#include "audiolib/devices/DeviceStream.h"
#include "audiolib/devices/VirtualDevices.h"

using namespace audiolib;

namespace {

class VirtualStreamTest : public ::testing::Test {
 protected:
  // Four devices: spk is a stereo default output, mic a mono input, mon a wasapi output, and card
  // a four-channel asio device.
  VirtualStreamTest()
      : list_("output|Speakers|spk|default,channels=2; input|Mic|mic|channels=1;"
              "wasapi-output|Monitors|mon; asio|Card|card|channels=4") {
    // The singleton outlives each test, so it is reset before the clock is switched to manual. The
    // destructor resets it again so that hooks and flags do not reach the next test.
    VirtualDevices::Instance().Reset();
    VirtualDevices::Instance().SetManualClock(true);
  }
  ~VirtualStreamTest() override { VirtualDevices::Instance().Reset(); }

  static DeviceStreamRequest Request(DeviceLayer layer, StreamDirection direction, std::string id,
                                     DWORD rate, DWORD channels) {
    DeviceStreamRequest request;
    request.layer = layer;
    request.direction = direction;
    request.deviceId = std::move(id);
    request.sampleRate = rate;
    request.channels = channels;
    return request;
  }

  // Returns the AudioError code, or BASS_OK when the open succeeds. The returned stream is a
  // temporary and is dropped at the end of that statement.
  static int OpenError(const DeviceStreamRequest& request) {
    try {
      OpenDeviceStream(request, {[](float*, size_t) {}, {}});
    } catch (const AudioError& error) {
      return error.code();
    }
    return BASS_OK;
  }

  VirtualDeviceList list_;
};

// An output consumes exactly the frames of the time advanced, fractions carried to the next step.
TEST_F(VirtualStreamTest, AHandDrivenOutputConsumesExactlyTheFramesOfTheTimeAdvanced) {
  struct Case {
    DWORD rate;
    std::vector<DWORD> stepsMs;
    size_t frames;
  };
  // Fractions carry over between steps. At 22050 Hz, 7 ms is 154.35 frames, so 154 are played and
  // 0.35 is kept. The 0 ms step plays nothing. Then 13 ms is 286.65 + 0.35 = 287 frames, for 441
  // in total; dropping fractions would give 440. Likewise, 44100 Hz in 1 ms steps gives 44 + 44 +
  // 44 = 132.
  for (const Case& c : {Case{48000, {1000}, 48000}, Case{44100, {1, 1, 1}, 132},
                        Case{44100, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 4410},
                        Case{22050, {7, 0, 13}, 441}}) {
    size_t consumed = 0;
    auto stream = OpenDeviceStream(Request(DeviceLayer::Regular, StreamDirection::Output, "spk", c.rate, 2),
                                   {[&](float* samples, size_t frames) {
                                      std::fill_n(samples, frames * 2, 0.5f);
                                      consumed += frames;
                                    },
                                    {}});
    // Time before Start and after Stop must add no frames to consumed.
    VirtualDevices::Instance().AdvanceMs(50);  // not started: nothing moves
    stream->Start();
    for (DWORD ms : c.stepsMs) VirtualDevices::Instance().AdvanceMs(ms);
    stream->Stop();
    VirtualDevices::Instance().AdvanceMs(50);
    EXPECT_EQ(consumed, c.frames) << c.rate << " Hz";
  }
}

// At 1000 Hz, 25 ms is 25 frames. The four-channel card output yields 100 tapped samples, and the
// mono input yields 25 captured ones. The counting values prove both are passed on whole and in
// order.
TEST_F(VirtualStreamTest, OutputSamplesReachTheDeviceTapAndInputsCaptureTheirGenerator) {
  std::vector<float> tapped;
  VirtualDevices::Instance().SetOutputTap("card", [&](const float* samples, size_t frames, DWORD channels, DWORD) {
    tapped.insert(tapped.end(), samples, samples + frames * channels);
  });
  float next = 0;
  VirtualDevices::Instance().SetInputGenerator("mic", [&](float* samples, size_t frames, DWORD channels, DWORD) {
    for (size_t i = 0; i < frames * channels; ++i) samples[i] = next++;
  });
  float written = 0;
  auto output = OpenDeviceStream(Request(DeviceLayer::AsioStyle, StreamDirection::Output, "card", 1000, 4),
                                 {[&](float* samples, size_t frames) {
                                    for (size_t i = 0; i < frames * 4; ++i) samples[i] = written++;
                                  },
                                  {}});
  std::vector<float> captured;
  // The empty id opens mic, the only regular input in the list.
  auto input = OpenDeviceStream(Request(DeviceLayer::Regular, StreamDirection::Input, "", 1000, 1),
                                {[&](float* samples, size_t frames) {
                                   captured.insert(captured.end(), samples, samples + frames);
                                 },
                                 {}});
  output->Start();
  input->Start();
  VirtualDevices::Instance().AdvanceMs(25);

  ASSERT_EQ(tapped.size(), 100u);
  ASSERT_EQ(captured.size(), 25u);
  for (size_t i = 0; i < tapped.size(); ++i) EXPECT_EQ(tapped[i], static_cast<float>(i));
  for (size_t i = 0; i < captured.size(); ++i) EXPECT_EQ(captured[i], static_cast<float>(i));
}

// The 8000 Hz stereo file has three frames, and 1 ms at 8000 Hz asks for 8. The mono capture
// carries the file's first channel, since a mix of the channels would be 0, and pads with silence
// after the file ends.
TEST_F(VirtualStreamTest, AnInputCapturesAFileFromItsStartThenSilence) {
  audiofixtures::TempDir folder;
  const std::vector<float> stereo{0.25f, -0.25f, 0.5f, -0.5f, 0.75f, -0.75f};
  audiofixtures::WriteWav(folder / "in.wav", stereo, 8000, 2, 32);
  VirtualDevices::Instance().SetInputFile("mic", (folder / "in.wav").string());
  std::vector<float> captured;
  auto input = OpenDeviceStream(Request(DeviceLayer::Regular, StreamDirection::Input, "mic", 8000, 1),
                                {[&](float* samples, size_t frames) {
                                   captured.insert(captured.end(), samples, samples + frames);
                                 },
                                 {}});
  input->Start();
  VirtualDevices::Instance().AdvanceMs(1);
  EXPECT_EQ(captured, (std::vector<float>{0.25f, 0.5f, 0.75f, 0, 0, 0, 0, 0}));
}

// SetLost delivers Lost at once, stops the stream, and makes both Start and a new open fail.
// Clearing it delivers Back but does not restart the stream; the later Start does that. At 1000
// Hz, 100 ms is then 100 frames. FailStreams stops the stream with Failed and leaves IsLost false.
TEST_F(VirtualStreamTest, ALostDeviceStopsItsStreamsTellsThemAndRefusesUntilBack) {
  std::vector<DeviceStreamEvent> events;
  size_t consumed = 0;
  auto stream = OpenDeviceStream(Request(DeviceLayer::Regular, StreamDirection::Output, "spk", 1000, 2),
                                 {[&](float* samples, size_t frames) {
                                    std::fill_n(samples, frames * 2, 0.0f);
                                    consumed += frames;
                                  },
                                  [&](DeviceStreamEvent event) { events.push_back(event); }});
  stream->Start();
  VirtualDevices::Instance().SetLost("spk", true);
  EXPECT_EQ(events, std::vector{DeviceStreamEvent::Lost});
  EXPECT_FALSE(stream->IsStarted());
  EXPECT_TRUE(stream->IsLost());
  VirtualDevices::Instance().AdvanceMs(100);
  EXPECT_EQ(consumed, 0u);
  EXPECT_THROW(stream->Start(), AudioError);
  EXPECT_EQ(OpenError(Request(DeviceLayer::Regular, StreamDirection::Output, "spk", 1000, 2)), BASS_ERROR_DEVICE);

  VirtualDevices::Instance().SetLost("spk", false);
  EXPECT_EQ(events, (std::vector{DeviceStreamEvent::Lost, DeviceStreamEvent::Back}));
  stream->Start();
  VirtualDevices::Instance().AdvanceMs(100);
  EXPECT_EQ(consumed, 100u);

  VirtualDevices::Instance().FailStreams("spk");
  EXPECT_EQ(events.back(), DeviceStreamEvent::Failed);
  EXPECT_FALSE(stream->IsStarted());
  EXPECT_FALSE(stream->IsLost());
}

// Refused in turn: an unknown id, an input opened as an output, an output opened as an input, 3 or
// 0 channels on stereo spk, and 999 Hz. The last case shows the asio card accepts an input
// request.
TEST_F(VirtualStreamTest, RefusesWhatTheDeviceCannotDo) {
  struct Case {
    DeviceStreamRequest request;
    int error;
  };
  const std::vector<Case> cases{
      {Request(DeviceLayer::Regular, StreamDirection::Output, "nothing", 48000, 2), BASS_ERROR_DEVICE},
      {Request(DeviceLayer::Regular, StreamDirection::Output, "mic", 48000, 2), BASS_ERROR_DEVICE},
      {Request(DeviceLayer::WasapiStyle, StreamDirection::Input, "mon", 48000, 2), BASS_ERROR_DEVICE},
      {Request(DeviceLayer::Regular, StreamDirection::Output, "spk", 48000, 3), BASS_ERROR_FORMAT},
      {Request(DeviceLayer::Regular, StreamDirection::Output, "spk", 48000, 0), BASS_ERROR_FORMAT},
      {Request(DeviceLayer::Regular, StreamDirection::Output, "spk", 999, 2), BASS_ERROR_FREQ},
      {Request(DeviceLayer::AsioStyle, StreamDirection::Input, "card", 48000, 4), BASS_OK},
  };
  for (const Case& c : cases) EXPECT_EQ(OpenError(c.request), c.error) << c.request.deviceId;

  // The busy flag refuses opens while set and is cleared before the exclusive check below.
  VirtualDevices::Instance().SetBusy("mon", true);
  EXPECT_EQ(OpenError(Request(DeviceLayer::WasapiStyle, StreamDirection::Output, "mon", 48000, 2)), BASS_ERROR_BUSY);
  VirtualDevices::Instance().SetBusy("mon", false);

  DeviceStreamRequest exclusive = Request(DeviceLayer::WasapiStyle, StreamDirection::Output, "mon", 48000, 2);
  exclusive.exclusive = true;
  // An exclusive stream refuses any other open of mon while it exists. Once it is reset, the same
  // exclusive request opens again.
  auto held = OpenDeviceStream(exclusive, {[](float*, size_t) {}, {}});
  EXPECT_EQ(OpenError(Request(DeviceLayer::WasapiStyle, StreamDirection::Output, "mon", 48000, 2)), BASS_ERROR_BUSY);
  held.reset();
  EXPECT_EQ(OpenError(exclusive), BASS_OK);
}

// Real-time clock: the clock thread calls the stream; Stop and the destructor return only when no
// call runs any more (ThreadSanitizer watches the counter).
TEST_F(VirtualStreamTest, ARealTimeStreamIsCalledByTheClockThreadUntilStopped) {
  // With the manual clock off, a clock thread calls the stream on its own.
  VirtualDevices::Instance().SetManualClock(false);
  std::atomic<size_t> consumed{0};
  size_t plainCount = 0;  // touched by the clock thread only until Stop returns
  auto stream = OpenDeviceStream(Request(DeviceLayer::Regular, StreamDirection::Output, "spk", 48000, 2),
                                 {[&](float* samples, size_t frames) {
                                    std::fill_n(samples, frames * 2, 0.0f);
                                    plainCount += frames;
                                    consumed += frames;
                                  },
                                  {}});
  stream->Start();
  // Waits up to about two seconds for the first callback before stopping.
  for (int i = 0; i < 2000 && consumed.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  stream->Stop();
  // plainCount is not atomic. Reading it here without a data race, and finding it equal to
  // consumed, requires that no callback is still running after Stop returns.
  EXPECT_GT(plainCount, 0u);
  EXPECT_EQ(plainCount, consumed.load());
}

}  // namespace
