// Live inputs on virtual capture devices (the library's recording and the WASAPI-style layer) and
// on a real ALSA capture device that reads a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "AlsaFileDevices.h"
#include "JackServer.h"
#include "AudioFixtures.h"
#include "VirtualDeviceList.h"
#include "audio/errors/AudioErrorText.h"
#include "audio/inputs/InputSrc.h"
#include "audio/inputs/PxInput.h"
#include "audiolib/audiolib.h"
#include "audiolib/devices/VirtualDevices.h"
#include "platform/MainLoop.h"
#include "platform/MainThread.h"
#include "settings/player/PlayerIni.h"
#include "settings/system/InputDevice.h"
#include "settings/system/SystemIni.h"

using audiolib::VirtualDevices;

namespace {

// WaitUntil polls its condition for at most this long.
constexpr auto kWaitLimit = std::chrono::seconds(10);
// Used as the mixer rate of every test here, and asserted equal to the JACK server's rate in the
// ALSA test.
constexpr int kRate = 48000;
// One interleaved stereo float frame is 8 bytes, so 4800 frames (100 ms at 48 kHz) are 38400
// bytes.
constexpr DWORD kStereoFrameBytes = 2 * sizeof(float);

// Sample i of a capture is i / 2^20 (exact in float), so any stretch of it tells where it came from.
float Ramp(size_t i) { return static_cast<float>(i % 1000000) / 1048576.0f; }
// Inverts Ramp by rounding to the nearest index: a sample of 3/1048576 gives 3.0 + 0.5, truncated
// to 3. Ramp wraps at 1000000, so the index found is always below that.
size_t RampIndex(float sample) { return static_cast<size_t>(static_cast<double>(sample) * 1048576.0 + 0.5); }

// The ramp index of the first sample when `samples` is one unbroken stretch of the ramp, else -1.
long ContiguousRampStart(const std::vector<float>& samples) {
  // An empty capture counts as broken, so callers asserting a start of at least 0 fail.
  if (samples.empty()) return -1;
  // The whole stretch is judged from its first sample. Ramp(first + i) wraps like the capture
  // does, so a stretch that crosses index 1000000 still matches.
  const size_t first = RampIndex(samples[0]);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Exact float equality holds because every ramp value is a multiple of 2^-20 below 1.
    if (samples[i] != Ramp(first + i)) return -1;
  }
  return static_cast<long>(first);
}

// Returns true at once if the condition already holds. It polls every millisecond and returns
// false only once the 10 s deadline has passed with the condition still false.
bool WaitUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A put of no data only reports the bytes queued in the push stream, or -1 once the stream is
// gone. Tests compare against ~DWORD{0} to detect a freed channel.
DWORD Queued(HSTREAM stream) { return BASS_StreamPutData(stream, nullptr, 0); }

// Waits until `bytes` are queued in the push stream, then reads them.
std::vector<float> ReadQueued(HSTREAM stream, DWORD bytes) {
  // An empty result means a timeout or a short read. Callers then fail on size or on
  // ContiguousRampStart returning -1.
  std::vector<float> samples(bytes / sizeof(float));
  if (!WaitUntil([&] { return Queued(stream) >= bytes; })) return {};
  if (BASS_ChannelGetData(stream, samples.data(), bytes) != bytes) return {};
  return samples;
}

// Counts the bytes a dummy channel's DSP chain sees.
void CountBytes(HDSP, DWORD, void*, DWORD length, void* user) { static_cast<std::atomic<size_t>*>(user)->fetch_add(length); }

// Each test starts from reset virtual devices, fresh system settings at 48 kHz and an error
// callback that collects texts into errors_.
class PxInputTest : public ::testing::Test {
 protected:
  // Registers the virtual devices the tests use: a library-layer "mic", a disabled "off", and two
  // WASAPI-style inputs "wmic" and "wline".
  PxInputTest()
      : list_("input|Desk mic|mic|default; input|Off|off|disabled; wasapi-input|Wasapi mic|wmic; "
              "wasapi-input|Wasapi line|wline") {
    InitMainThread();
    // Clears generators, busy flags and clocks left by an earlier test before this fixture
    // installs its own.
    VirtualDevices::Instance().Reset();
    SystemIni = std::make_unique<TSystemIni>();
    SystemIni->Inputs().Clear();
    SystemIni->SetMixerFreq(kRate);
    // Error texts are collected so tests can compare them exactly and print the first one on
    // failure.
    TPxInput::SetErrorReportCallback([this](const std::string& text) { errors_.push_back(text); });
    // Every sample written takes the next ramp value, so the capture is one unbroken ramp across
    // blocks. In stereo, left samples get even indices and right samples odd ones.
    VirtualDevices::Instance().SetInputGenerator("mic", [this](float* samples, size_t frames, DWORD chans, DWORD) {
      for (size_t i = 0; i < frames * chans; ++i) samples[i] = Ramp(next_++);
    });
  }
  // Consumers are freed first, while the error callback, devices and settings they were set up
  // with still exist.
  ~PxInputTest() override {
    consumers_.clear();
    TPxInput::SetErrorReportCallback({});
    VirtualDevices::Instance().Reset();
    SystemIni.reset();
    PlayerIni.reset();
  }

  // Appends an input entry; returns its index.
  int32_t AddInput(int32_t method, const std::string& deviceId, bool stereo) {
    TInputDevice& entry = SystemIni->Inputs().Add();
    entry.SetMethod(method);
    entry.SetDeviceID(deviceId);
    entry.SetStereo(stereo);
    return SystemIni->Inputs().Count() - 1;
  }
  // The consumer is owned by consumers_, so the returned reference stays valid until consumers_ is
  // cleared, and clearing it frees every consumer.
  TPxInput& Consumer(int32_t inputIdx) {
    consumers_.push_back(std::make_unique<TPxInput>());
    consumers_.back()->SetInputIdx(inputIdx);
    return *consumers_.back();
  }
  // Null when the consumer's input is not a TInputSrc.
  TInputSrc* Source(const TPxInput& consumer) { return dynamic_cast<TInputSrc*>(consumer.Input()); }

  VirtualDeviceList list_;
  // Shared by the "mic" and "card" generators, so each new capture continues the ramp where the
  // last one stopped.
  std::atomic<size_t> next_{0};  // advanced on the virtual clock's thread
  std::vector<std::string> errors_;
  std::vector<std::unique_ptr<TPxInput>> consumers_;
};

TEST_F(PxInputTest, ConsumersOfOneConfigurationShareOneCaptureAndReceiveTheSameUnbrokenData) {
  const int32_t first = AddInput(kMethodLibrary, "mic", true);
  // Two entries with identical settings are one configuration, so both consumers must bind to the
  // same source.
  const int32_t second = AddInput(kMethodLibrary, "mic", true);
  TPxInput& a = Consumer(first);
  TPxInput& b = Consumer(second);
  ASSERT_NE(a.Input(), nullptr);
  EXPECT_EQ(a.Input(), b.Input());
  EXPECT_EQ(InputSources().size(), 1u);

  const HSTREAM chanA = a.CreateChan(BASS_STREAM_DECODE);
  const HSTREAM chanB = b.CreateChan(BASS_STREAM_DECODE);
  ASSERT_NE(chanA, 0u) << (errors_.empty() ? "" : errors_[0]);
  ASSERT_NE(chanB, 0u);
  // A waits for 9600 frames (200 ms), and B for 4800 frames after A has finished.
  const std::vector<float> fromA = ReadQueued(chanA, 9600 * kStereoFrameBytes);
  const std::vector<float> fromB = ReadQueued(chanB, 4800 * kStereoFrameBytes);
  const long startA = ContiguousRampStart(fromA);
  const long startB = ContiguousRampStart(fromB);
  ASSERT_GE(startA, 0) << "A's data is not one unbroken stretch of the capture";
  ASSERT_GE(startB, 0) << "B's data is not one unbroken stretch of the capture";
  // B's channel was created after A's, so its first ramp index cannot be earlier.
  EXPECT_GE(startB, startA);  // B joined later: from then on both got every block

  // Stopping A frees its stream and leaves B running.
  a.FreeChan(chanA, false);
  // A's freed handle makes the put query fail with -1.
  EXPECT_EQ(Queued(chanA), ~DWORD{0});
  const std::vector<float> moreB = ReadQueued(chanB, 4800 * kStereoFrameBytes);
  // 4800 stereo frames are 9600 ramp samples, so B's next read must start exactly 9600 indices
  // after its first one.
  ASSERT_EQ(ContiguousRampStart(moreB), startB + 9600) << "B lost data when A stopped";
  EXPECT_TRUE(Source(b)->DeviceInitialized());

  // The last channel closes the device.
  b.FreeChan(chanB, false);
  EXPECT_FALSE(Source(b)->DeviceInitialized());
  // Selecting recording device 0 fails once no source keeps it initialised.
  EXPECT_FALSE(BASS_RecordSetDevice(0));
  EXPECT_TRUE(errors_.empty());
}

TEST_F(PxInputTest, ADifferentConfigurationGetsItsOwnSourceAndRebindingStopsTheOldChannels) {
  const int32_t stereo = AddInput(kMethodLibrary, "mic", true);
  const int32_t alsoStereo = AddInput(kMethodLibrary, "mic", true);
  TPxInput& a = Consumer(stereo);
  TPxInput& b = Consumer(alsoStereo);
  const HSTREAM chanB = b.CreateChan(BASS_STREAM_DECODE);
  ASSERT_NE(chanB, 0u);

  // Only the settings change here. Calling SetInputIdx again makes the consumer rebind to a source
  // matching the new mono configuration.
  SystemIni->Inputs().Items(alsoStereo).SetStereo(false);
  b.SetInputIdx(alsoStereo);
  EXPECT_NE(a.Input(), b.Input());
  EXPECT_EQ(InputSources().size(), 2u);
  // Rebinding frees the channel that was on the old source, so the put query returns -1.
  EXPECT_EQ(Queued(chanB), ~DWORD{0}) << "the channel on the old source was not stopped";

  // Back to the first configuration: the second source has no consumer left and goes.
  b.SetInputIdx(stereo);
  EXPECT_EQ(a.Input(), b.Input());
  EXPECT_EQ(InputSources().size(), 1u);
  // With every consumer freed, the source and consumer registries must both be empty.
  consumers_.clear();
  EXPECT_TRUE(InputSources().empty());
  EXPECT_TRUE(InputConsumers().empty());
}

TEST_F(PxInputTest, ClosingOneSourceLeavesAnotherSourceOnTheSameDeviceCapturing) {
  TPxInput& stereo = Consumer(AddInput(kMethodLibrary, "mic", true));
  // Stereo and mono differ in configuration, so they get separate sources on one device.
  TPxInput& mono = Consumer(AddInput(kMethodLibrary, "mic", false));
  ASSERT_NE(stereo.Input(), mono.Input());
  const HSTREAM stereoChan = stereo.CreateChan(BASS_STREAM_DECODE);
  const HSTREAM monoChan = mono.CreateChan(BASS_STREAM_DECODE);
  ASSERT_NE(stereoChan, 0u) << (errors_.empty() ? "" : errors_[0]);
  ASSERT_NE(monoChan, 0u) << (errors_.empty() ? "" : errors_[0]);
  stereo.FreeChan(stereoChan, false);
  const DWORD before = Queued(monoChan);
  // 4800 mono floats are 100 ms of capture, so more than that must arrive after the stereo source
  // closes.
  EXPECT_TRUE(WaitUntil([&] { return Queued(monoChan) > before + 4800 * sizeof(float); }))
      << "the mono source stopped capturing when the stereo one closed the device";
  EXPECT_TRUE(Source(mono)->DeviceInitialized());
  mono.FreeChan(monoChan, false);
  EXPECT_FALSE(BASS_RecordSetDevice(0)) << "the last source left the device open";
}

TEST_F(PxInputTest, AConsumerThatIsNotReadIsCutBackOnceMoreThanTenMebibytesAreQueued) {
  // With a manual clock, the device produces audio only on AdvanceMs, so the byte totals below are
  // exact.
  VirtualDevices::Instance().SetManualClock(true);
  const int32_t input = AddInput(kMethodLibrary, "mic", true);
  TPxInput& idle = Consumer(input);
  TPxInput& counter = Consumer(input);
  const HSTREAM queue = idle.CreateChan(BASS_STREAM_DECODE);
  const HSTREAM dummy = counter.CreateDummyChan(BASS_STREAM_DECODE);
  ASSERT_NE(queue, 0u);
  ASSERT_NE(dummy, 0u);
  // The dummy consumer counts bytes. Once it has seen a block, the idle consumer has received that
  // block too.
  std::atomic<size_t> captured{0};  // every block has passed the idle consumer once the dummy sees it
  BASS_ChannelSetDSP(dummy, CountBytes, &captured, 0);

  // 100 * 48000 / 1000 = 4800 frames, times 8 = 38400 bytes per step.
  constexpr size_t kStepBytes = 100 * kRate / 1000 * kStereoFrameBytes;  // 100 ms
  size_t total = 0;
  DWORD largest = 0;
  // The limit 0xA00000 is 10485760 bytes. The loop runs 284 steps, ending with total = 10905600,
  // which is 10 steps past the limit, so the cut must have happened.
  while (total <= 0xA00000 + 10 * kStepBytes) {
    VirtualDevices::Instance().AdvanceMs(100);
    total += kStepBytes;
    // Waiting until the counter equals total keeps each step's block fully delivered before the
    // queue is measured.
    ASSERT_TRUE(WaitUntil([&] { return captured.load() == total; }));
    largest = std::max(largest, Queued(queue));
  }
  const DWORD queued = Queued(queue);
  // The queue may overshoot the limit by at most the one step that triggers the cut.
  EXPECT_LE(largest, 0xA00000u + kStepBytes);
  EXPECT_LT(queued, 12 * kStepBytes) << "the queue was not cut";
  ASSERT_GT(queued, 0u);
  // What is left is the newest audio, unbroken up to the last captured sample.
  std::vector<float> rest(queued / sizeof(float));
  ASSERT_EQ(BASS_ChannelGetData(queue, rest.data(), queued), queued);
  // Bytes before the remaining data, divided by 4, give its first sample index, wrapped like Ramp.
  // If one step were left, (10905600 - 38400) / 4 = 2716800 would give an expected start of
  // 716800.
  EXPECT_EQ(ContiguousRampStart(rest), static_cast<long>((total - queued) / sizeof(float) % 1000000));
}

TEST_F(PxInputTest, ANewConsumerStartsWithThePrebufferQueuedAtMostOneSecond) {
  struct Case {
    double micPrebufferSeconds;
    int64_t expectedBytes;
  };
  // 0.09 s is 4320 frames (34560 bytes). 5 s is capped at one second, 48000 frames (384000 bytes).
  for (const Case c : {Case{0.09, 4320 * kStereoFrameBytes}, Case{5.0, kRate * kStereoFrameBytes}}) {
    PlayerIni = std::make_unique<TPlayerIni>();
    PlayerIni->SetMicPrebuffer(c.micPrebufferSeconds);
    TPxInput& consumer = Consumer(AddInput(kMethodLibrary, "mic", true));
    const HSTREAM chan = consumer.CreateChan(BASS_STREAM_DECODE);
    ASSERT_NE(chan, 0u);
    EXPECT_EQ(Source(consumer)->PrebufferBytes(), c.expectedBytes) << c.micPrebufferSeconds;
    // The queue is checked only for the case under one second: it must already hold more than the
    // prebuffer.
    if (c.expectedBytes < kRate * kStereoFrameBytes) {
      EXPECT_GT(Queued(chan), static_cast<DWORD>(c.expectedBytes)) << c.micPrebufferSeconds;
    }
    // Freeing the consumers between cases drops the source, so the next case builds a new one with
    // the new prebuffer.
    consumers_.clear();
  }
}

TEST_F(PxInputTest, AMonoWasapiInputOnAStereoDeviceDeliversTheLeftChannelInBoth) {
  // Constant, distinct left and right values show which channel lands where. The generator assumes
  // the device has at least two channels.
  VirtualDevices::Instance().SetInputGenerator("wmic", [](float* samples, size_t frames, DWORD chans, DWORD) {
    for (size_t f = 0; f < frames; ++f) {
      samples[f * chans] = 0.25f;
      samples[f * chans + 1] = -0.5f;
    }
  });
  // Mono must copy the left channel into both outputs. Stereo passes both channels through.
  for (const bool stereo : {false, true}) {
    TPxInput& consumer = Consumer(AddInput(kMethodWasapi, "wmic", stereo));
    const HSTREAM chan = consumer.CreateChan(BASS_STREAM_DECODE);
    ASSERT_NE(chan, 0u) << (errors_.empty() ? "" : errors_[0]);
    // The source delivers two channels even for a mono entry.
    ASSERT_EQ(Source(consumer)->Channels(), 2);
    const std::vector<float> samples = ReadQueued(chan, 960 * kStereoFrameBytes);
    ASSERT_EQ(samples.size(), 1920u);
    for (size_t f = 0; f < 960; ++f) {
      ASSERT_EQ(samples[2 * f], 0.25f) << f;
      ASSERT_EQ(samples[2 * f + 1], stereo ? -0.5f : 0.25f) << "stereo " << stereo << " frame " << f;
    }
    consumers_.clear();
  }
}

// An ASIO-style input pair (JACK ports on real devices) on a virtual driver with four inputs.
TEST_F(PxInputTest, AnAsioInputPairCapturesItsTwoChannelsAndKeepAliveKeepsTheDriverRunning) {
  // The generator gives each of the four driver channels the next ramp value, so driver frame k
  // holds indices 4k to 4k+3.
  const VirtualDeviceList asio("asio|Card|card|channels=4");
  VirtualDevices::Instance().SetInputGenerator("card", [this](float* samples, size_t frames, DWORD chans, DWORD) {
    for (size_t i = 0; i < frames * chans; ++i) samples[i] = Ramp(next_++);
  });
  for (const bool keepAlive : {false, true}) {
    const int32_t input = AddInput(kMethodAsio, "card", true);
    // Channels 2 and 3 are the last two of the four.
    SystemIni->Inputs().Items(input).SetChan1(2);
    SystemIni->Inputs().Items(input).SetChan2(3);
    SystemIni->Inputs().Items(input).SetKeepAlive(keepAlive);
    TPxInput& consumer = Consumer(input);
    const HSTREAM chan = consumer.CreateChan(BASS_STREAM_DECODE);
    ASSERT_NE(chan, 0u) << (errors_.empty() ? "" : errors_[0]);
    EXPECT_EQ(Source(consumer)->Channels(), 2);
    EXPECT_EQ(Source(consumer)->KeepAlive(), keepAlive);
    const std::vector<float> samples = ReadQueued(chan, 480 * kStereoFrameBytes);
    ASSERT_EQ(samples.size(), 960u);
    for (size_t f = 0; f < 480; ++f) {
      // Frame k of the driver holds ramp samples 4k..4k+3: the pair is its last two.
      ASSERT_EQ(RampIndex(samples[2 * f]) % 4, 2u) << f;
      ASSERT_EQ(samples[2 * f + 1], Ramp(RampIndex(samples[2 * f]) + 1)) << f;
    }
    consumer.FreeChan(chan, false);
    ASSERT_TRUE(BASS_ASIO_SetDevice(0));
    // After its only channel is freed, the driver stays started only when keep-alive is set.
    EXPECT_EQ(BASS_ASIO_IsStarted() != 0, keepAlive) << "keep alive " << keepAlive;
    EXPECT_EQ(Source(consumer)->DeviceInitialized(), keepAlive);
    consumers_.clear();
    // Frees the driver so the next case starts it anew.
    if (BASS_ASIO_SetDevice(0)) BASS_ASIO_Free();
  }
  EXPECT_TRUE(errors_.empty()) << errors_[0];
}

TEST_F(PxInputTest, TheSourceGainScalesEveryConsumerChannel) {
  TPxInput& consumer = Consumer(AddInput(kMethodLibrary, "mic", true));
  // The test expects a factor of 0.1 here, as -20 dB is in amplitude.
  consumer.SetAmp(-20);
  const HSTREAM chan = consumer.CreateChan(BASS_STREAM_DECODE);
  ASSERT_NE(chan, 0u);
  const std::vector<float> samples = ReadQueued(chan, 4800 * kStereoFrameBytes);
  ASSERT_FALSE(samples.empty());
  // The first index is recovered by undoing the 0.1 factor. A tolerance is needed because scaled
  // ramp values are no longer exact.
  const size_t first = RampIndex(samples[0] * 10.0f);
  for (size_t i = 1; i < samples.size(); ++i) ASSERT_NEAR(samples[i], Ramp(first + i) * 0.1f, 1e-6f) << i;
}

TEST_F(PxInputTest, ADelayedFreePlaysOutWhatIsQueuedThenEndsAndFreeingItClosesTheDevice) {
  VirtualDevices::Instance().SetManualClock(true);
  TPxInput& consumer = Consumer(AddInput(kMethodLibrary, "mic", true));
  const HSTREAM chan = consumer.CreateChan(BASS_STREAM_DECODE);
  ASSERT_NE(chan, 0u);
  VirtualDevices::Instance().AdvanceMs(100);
  const DWORD blockBytes = 4800 * kStereoFrameBytes;
  // One 100 ms step queues exactly one 4800-frame block.
  ASSERT_TRUE(WaitUntil([&] { return Queued(chan) == blockBytes; }));

  // A delayed free keeps what is queued playable instead of dropping it.
  consumer.FreeChan(chan, true);
  VirtualDevices::Instance().AdvanceMs(100);  // the next block ends the channel instead of queuing
  // The push stream's length stays undefined (-1) until the channel has ended.
  ASSERT_TRUE(WaitUntil([&] { return BASS_ChannelGetLength(chan, BASS_POS_BYTE) != ~QWORD{0}; }));
  std::vector<float> samples(2 * blockBytes / sizeof(float));
  // The first read returns the single queued block. The second read finds the stream ended.
  EXPECT_EQ(BASS_ChannelGetData(chan, samples.data(), 2 * blockBytes), blockBytes);
  EXPECT_EQ(BASS_ChannelGetData(chan, samples.data(), 2 * blockBytes), ~DWORD{0});
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
  // The channel has ended but is not yet freed, so the device stays open.
  EXPECT_TRUE(Source(consumer)->DeviceInitialized());

  // The consumer frees the ended channel itself; the source hears of it on the main thread.
  ASSERT_TRUE(BASS_StreamFree(chan));
  // Freeing the stream is signalled to the source through the main-thread queue, which must be
  // pumped before the device closes.
  ASSERT_TRUE(ProcessMessagesUntil([&] { return !Source(consumer)->DeviceInitialized(); }, 10000));
}

TEST_F(PxInputTest, DeviceErrorsReachTheCallbackWithTheirTextAndGiveNoChannel) {
  VirtualDevices::Instance().SetBusy("wline", true);
  struct Case {
    int32_t method;
    std::string deviceId;
    std::string text;
    int code;  // -1: whatever the library's last error was
  };
  const Case cases[] = {
      {kMethodNone, "", "Input device error: No input device selected", -1},
      {kMethodLibrary, "off", "Recording device init error", BASS_ERROR_DEVICE},
      {kMethodWasapi, "mic", "Input device error: No input device selected", -1},  // not on that layer
      {kMethodWasapi, "wline", "WASAPI input device init error", BASS_ERROR_BUSY},
  };
  for (const Case& c : cases) {
    errors_.clear();
    TPxInput& consumer = Consumer(AddInput(c.method, c.deviceId, true));
    EXPECT_EQ(consumer.CreateChan(BASS_STREAM_DECODE), 0u) << c.text;
    ASSERT_EQ(errors_.size(), 1u) << c.text;
    if (c.code >= 0) {
      // With a known code, the full text is "message: code (error text)". Otherwise only the
      // message prefix is checked, via rfind at position 0.
      EXPECT_EQ(errors_[0], c.text + ": " + std::to_string(c.code) + " (" + AudioErrorText(c.code, true) + ")");
    } else {
      EXPECT_EQ(errors_[0].rfind(c.text + ": ", 0), 0u) << errors_[0];
    }
    // A failed creation must leave the device closed.
    EXPECT_FALSE(Source(consumer)->DeviceInitialized());
    consumers_.clear();
  }
}

TEST_F(PxInputTest, ADeviceThatCannotStartIsReportedWithItsLayerAndClosedAgain) {
  VirtualDevices::Instance().SetBusy("mic", true);
  TPxInput& consumer = Consumer(AddInput(kMethodLibrary, "mic", true));
  EXPECT_EQ(consumer.CreateChan(BASS_STREAM_DECODE), 0u);
  ASSERT_EQ(errors_.size(), 1u);
  // The code in the text, 46, is BASS_ERROR_BUSY, and the message names the DS layer.
  EXPECT_EQ(errors_[0], "DS: Unable to start the device: 46 (" + AudioErrorText(BASS_ERROR_BUSY, true) + ")");
  EXPECT_FALSE(Source(consumer)->DeviceInitialized());
  // The device opened for the failed start is closed again.
  EXPECT_FALSE(BASS_RecordSetDevice(0));
}

TEST_F(PxInputTest, WithoutAnErrorCallbackTheCallerOfCreateChanGetsTheError) {
  // With no callback set, CreateChan throws instead of reporting.
  TPxInput::SetErrorReportCallback({});
  TPxInput& consumer = Consumer(AddInput(kMethodNone, "", true));
  try {
    consumer.CreateChan(BASS_STREAM_DECODE);
    FAIL() << "no error";
  } catch (const EInputAudioException& error) {
    EXPECT_STREQ(error.what(), "Error callback not set (input).");
  }
}

// The library's own input on a real ALSA capture PCM reading a file of float samples. The PCM has
// no clock: the file is read as fast as the capture asks, starting when the device starts, which is
// just before the first channel exists; so the consumer gets an unbroken stretch from some point of
// the file to its end.
// The capture PCM runs on the clock of a private JACK server, as a sound card would: a clockless
// PCM hands its whole file over faster than any consumer takes it.
TEST(PxInputAlsaTest, AConsumerReceivesWhatTheAlsaCaptureDeviceReadsUnbrokenToTheEnd) {
  // The capture PCM needs the ALSA jack plugin, so without it the test is skipped, not failed.
  if (!audiofixtures::AlsaFileDevices::JackCapturePluginInstalled()) {
    GTEST_SKIP() << "the ALSA jack plugin (libasound2-plugins) is not installed";
  }
  // The capture runs on the JACK server's clock, so its rate must match the mixer rate used here.
  static_assert(kRate == audiofixtures::JackServer::kRate);
  InitMainThread();
  audiofixtures::JackServer jack;
  ASSERT_TRUE(jack.Running()) << jack.Log();
  audiofixtures::AlsaFileDevices alsa(audiofixtures::CaptureClock::kJack);
  // 96000 floats are 48000 stereo frames.
  constexpr size_t kSamples = 2 * kRate;  // one second, stereo
  std::vector<float> ramp(kSamples);
  for (size_t i = 0; i < kSamples; ++i) ramp[i] = Ramp(i);
  // The file holds the raw float ramp, so its sample i is Ramp(i).
  audiofixtures::WriteBytes(alsa.CaptureRaw(),
                            std::string(reinterpret_cast<const char*>(ramp.data()), ramp.size() * sizeof(float)));
  SystemIni = std::make_unique<TSystemIni>();
  SystemIni->Inputs().Clear();
  SystemIni->SetMixerFreq(kRate);
  TInputDevice& entry = SystemIni->Inputs().Add();
  entry.SetMethod(kMethodLibrary);
  entry.SetDeviceID(audiofixtures::AlsaFileDevices::kCaptureDevice);
  entry.SetStereo(true);
  std::vector<std::string> errors;
  TPxInput::SetErrorReportCallback([&errors](const std::string& text) { errors.push_back(text); });
  {
    TPxInput consumer;
    consumer.SetInputIdx(0);
    const HSTREAM chan = consumer.CreateChan(BASS_STREAM_DECODE);
    ASSERT_NE(chan, 0u) << (errors.empty() ? "" : errors[0]);
    std::vector<float> captured;
    std::vector<float> block(4096);
    // Reads until the file's last ramp sample has come through.
    ASSERT_TRUE(WaitUntil([&] {
      const DWORD got = BASS_ChannelGetData(chan, block.data(), static_cast<DWORD>(block.size() * sizeof(float)));
      if (got != ~DWORD{0}) captured.insert(captured.end(), block.begin(), block.begin() + got / sizeof(float));
      return std::find(captured.begin(), captured.end(), Ramp(kSamples - 1)) != captured.end();
    })) << "the end of the file never arrived";
    // Drops whatever follows the final ramp sample, so only the stretch of the file is checked.
    captured.resize(static_cast<size_t>(std::find(captured.begin(), captured.end(), Ramp(kSamples - 1)) -
                                        captured.begin()) + 1);
    const long first = ContiguousRampStart(captured);
    EXPECT_GE(first, 0) << "the capture is not one unbroken stretch of the file";
    // An even start means the stretch begins on a left sample, with whole frames.
    EXPECT_EQ(first % 2, 0) << "frames were split";
    // The capture must have started within the first half of the file.
    EXPECT_LT(first, static_cast<long>(kSamples / 2));
    consumer.FreeChan(chan, false);
  }
  // Clears the callback that points at the local errors vector before it goes out of scope.
  TPxInput::SetErrorReportCallback({});
  SystemIni.reset();
}

}  // namespace
