// Recording from the library's own inputs: virtual inputs with a hand-driven clock, and a real ALSA
// capture device that reads a file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AlsaFileDevices.h"
#include "AudioFixtures.h"
#include "VirtualDeviceList.h"
#include "audiolib/audiolib.h"
#include "audiolib/devices/VirtualDevices.h"

using audiolib::VirtualDevices;

namespace {

// Bounds every wait in this file, so a capture that never delivers fails the test after 10 s
// instead of hanging it.
constexpr auto kWaitLimit = std::chrono::seconds(10);

// What a RECORDPROC received, shared with the capture thread.
struct Received {
  // Guards samples and handles: CollectFloats appends from the capture thread while the test
  // thread reads them through Count() or under this lock.
  std::mutex mutex;
  std::vector<float> samples;
  std::vector<DWORD> handles;
  size_t stopAfterSamples = 0;  // 0: never ask to stop

  size_t Count() {
    std::lock_guard lock(mutex);
    return samples.size();
  }
  // Waits (bounded) until at least `count` samples have arrived.
  bool WaitFor(size_t count) {
    // The deadline is fixed once, so the whole wait stays within kWaitLimit however many 2 ms
    // polls it takes.
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (Count() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

// Reads the buffer as floats, so it is only given to channels started with BASS_SAMPLE_FLOAT. The
// return value decides whether recording goes on. With stopAfterSamples = 960, a first call
// bringing 960 samples leaves size 960, which is not below 960, so it returns false.
BOOL CollectFloats(HRECORD handle, const void* buffer, DWORD length, void* user) {
  auto* received = static_cast<Received*>(user);
  std::lock_guard lock(received->mutex);
  const auto* samples = static_cast<const float*>(buffer);
  received->samples.insert(received->samples.end(), samples, samples + length / sizeof(float));
  received->handles.push_back(handle);
  return received->stopAfterSamples == 0 || received->samples.size() < received->stopAfterSamples;
}

// A virtual input whose generator counts up: sample i of the capture is i / 2^20.
class RecordTest : public ::testing::Test {
 protected:
  // Four virtual inputs, numbered in list order 0 to 3. The tests rely on those numbers: 2 is the
  // disabled "off" and 3 is the mono, 44100 Hz only "studio".
  RecordTest()
      : list_("input|Desk mic|mic|default; input|Line in|line|channels=1; input|Off|off|disabled;"
              "input|Studio|studio|channels=1,rate=44100,fixed-rate") {
    // Reset drops state left by an earlier test before the generators are installed. The manual
    // clock captures only when the test calls AdvanceMs, which makes every frame count below
    // exact.
    VirtualDevices::Instance().Reset();
    VirtualDevices::Instance().SetManualClock(true);
    // The ramp counts samples, not frames, so stereo frame f holds Ramp(2f), Ramp(2f+1). That is
    // why 12000 captured stereo frames must equal RampFrom(0, 24000).
    VirtualDevices::Instance().SetInputGenerator("mic", [this](float* samples, size_t frames, DWORD chans, DWORD) {
      for (size_t i = 0; i < frames * chans; ++i) samples[i] = Ramp(next_++);
    });
    // A 1 kHz sine at half scale, at whatever rate and channels the input runs.
    VirtualDevices::Instance().SetInputGenerator("studio", [this](float* samples, size_t frames, DWORD chans, DWORD rate) {
      // Counts frames rather than samples, so every channel of a frame gets the same value. The
      // phase carries on from one generator call to the next.
      for (size_t f = 0; f < frames; ++f, ++studioFrame_) {
        const float value = static_cast<float>(0.5 * std::sin(2 * M_PI * 1000.0 * static_cast<double>(studioFrame_) / rate));
        for (DWORD c = 0; c < chans; ++c) samples[f * chans + c] = value;
      }
    });
  }
  ~RecordTest() override {
    // BASS_RecordSetDevice fails for an input that is not initialised, so only the inputs a test
    // left open are freed.
    for (DWORD device : {0u, 1u, 2u, 3u}) {
      if (BASS_RecordSetDevice(device)) BASS_RecordFree();
    }
    VirtualDevices::Instance().Reset();
  }
  // Wrapping at 1000000 keeps every value below 1 (999999 / 1048576 is about 0.954). As a 16-bit
  // sample, Ramp(i) * 32768 is i / 32, which is not a whole number, hence the tolerance of 1 in
  // the 16-bit check.
  static float Ramp(size_t i) { return static_cast<float>(i % 1000000) / 1048576.0f; }
  static std::vector<float> RampFrom(size_t first, size_t count) {
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i) samples[i] = Ramp(first + i);
    return samples;
  }

  VirtualDeviceList list_;
  size_t next_ = 0;  // the generators run on the thread that advances the clock: this one
  size_t studioFrame_ = 0;
};

TEST_F(RecordTest, TheRecordProcReceivesExactlyTheCapturedSamplesOnItsOwnThreadWithTheChannelHandle) {
  ASSERT_TRUE(BASS_RecordInit(-1));
  EXPECT_EQ(BASS_RecordGetDevice(), 0u);
  Received received;
  const HRECORD handle = BASS_RecordStart(48000, 2, BASS_SAMPLE_FLOAT, CollectFloats, &received);
  ASSERT_NE(handle, 0u) << BASS_ErrorGetCode();
  EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STALLED);  // recording, nothing captured yet
  for (int i = 0; i < 25; ++i) VirtualDevices::Instance().AdvanceMs(10);  // 250 ms: 12000 frames
  ASSERT_TRUE(received.WaitFor(24000));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));  // nothing more may come
  std::lock_guard lock(received.mutex);
  // Exact equality shows that no sample was dropped, repeated, reordered or changed on the way to
  // the proc in float format.
  EXPECT_EQ(received.samples, RampFrom(0, 24000));
  for (DWORD h : received.handles) EXPECT_EQ(h, handle);
}

TEST_F(RecordTest, WithoutAProcTheChannelIsReadWithGetDataAndEndsAfterTheStopOnceDrained) {
  ASSERT_TRUE(BASS_RecordInit(0));
  const HRECORD handle = BASS_RecordStart(44100, 2, 0, nullptr, nullptr);  // 16-bit
  ASSERT_NE(handle, 0u) << BASS_ErrorGetCode();
  std::vector<int16_t> block(4410 * 2);
  EXPECT_EQ(BASS_ChannelGetData(handle, block.data(), 100 * 4), 0u);  // nothing captured yet
  VirtualDevices::Instance().AdvanceMs(100);  // 4410 frames
  VirtualDevices::Instance().AdvanceMs(20);   // 882 more
  // 120 ms at 44100 Hz is 5292 frames. A 16-bit stereo frame is 4 bytes, so asking for 4410 * 4
  // bytes takes exactly 4410 frames and leaves 882 frames in the channel.
  ASSERT_EQ(BASS_ChannelGetData(handle, block.data(), 4410 * 4), 4410u * 4);
  std::vector<float> expected = RampFrom(0, 4410 * 2);
  // The tolerance of 1 covers the rounding in the float to 16-bit conversion.
  for (size_t i = 0; i < block.size(); ++i) ASSERT_NEAR(block[i], expected[i] * 32768.0f, 1.0f) << i;
  ASSERT_TRUE(BASS_ChannelStop(handle));
  VirtualDevices::Instance().AdvanceMs(100);  // stopped: captures nothing
  EXPECT_EQ(BASS_ChannelGetData(handle, block.data(), 4410 * 4), 882u * 4);
  // ~DWORD{0} is the error return: a stopped channel that has been drained reports
  // BASS_ERROR_ENDED.
  EXPECT_EQ(BASS_ChannelGetData(handle, block.data(), 4410 * 4), ~DWORD{0});
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
  EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
}

TEST_F(RecordTest, AProcReturningFalseEndsTheRecording) {
  ASSERT_TRUE(BASS_RecordInit(0));
  Received received;
  received.stopAfterSamples = 960;  // the first 10 ms block is the last it wants
  const HRECORD handle = BASS_RecordStart(48000, 2, BASS_SAMPLE_FLOAT, CollectFloats, &received);
  ASSERT_NE(handle, 0u);
  VirtualDevices::Instance().AdvanceMs(10);
  ASSERT_TRUE(received.WaitFor(960));
  // The proc's false return takes effect on the capture thread, so the test polls until the
  // channel reports stopped.
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (BASS_ChannelIsActive(handle) != BASS_ACTIVE_STOPPED && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A further 100 ms after the stop must bring no more blocks, so the count stays at 960.
  VirtualDevices::Instance().AdvanceMs(100);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(received.Count(), 960u);
  EXPECT_EQ(BASS_ChannelIsActive(handle), BASS_ACTIVE_STOPPED);
}

// Frees the channel from inside its own callback and still returns 1 (go on). Any ending of the
// recording therefore comes from the free and not from the return value.
BOOL FreeOwnChannel(HRECORD handle, const void*, DWORD, void* user) {
  BASS_ChannelFree(handle);
  static_cast<std::atomic<int>*>(user)->fetch_add(1);
  return 1;
}

// Not what a RECORDPROC should do, but it must not bring the process down.
TEST_F(RecordTest, ARecordProcThatFreesItsOwnChannelEndsItsRecordingSafely) {
  ASSERT_TRUE(BASS_RecordInit(0));
  std::atomic<int> calls{0};
  const HRECORD handle = BASS_RecordStart(48000, 2, BASS_SAMPLE_FLOAT, FreeOwnChannel, &calls);
  ASSERT_NE(handle, 0u);
  VirtualDevices::Instance().AdvanceMs(10);
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (calls.load() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(calls.load(), 1);
  VirtualDevices::Instance().AdvanceMs(100);  // the input is closed: nothing is captured or called
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(calls.load(), 1);
  // The handle is gone after the free, so stopping it fails with BASS_ERROR_HANDLE.
  EXPECT_FALSE(BASS_ChannelStop(handle));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
}

TEST_F(RecordTest, ALostInputEndsTheRecordingAfterWhatWasCapturedAndRecordsAgainWhenBack) {
  ASSERT_TRUE(BASS_RecordInit(0));
  const HRECORD handle = BASS_RecordStart(48000, 1, BASS_SAMPLE_FLOAT, nullptr, nullptr);
  ASSERT_NE(handle, 0u);
  VirtualDevices::Instance().AdvanceMs(10);
  VirtualDevices::Instance().SetLost("mic", true);
  std::vector<float> block(4800);
  // 10 ms of mono at 48000 Hz is 480 samples (1920 bytes). These were captured before the loss and
  // can still be read; only then does the end come.
  EXPECT_EQ(BASS_ChannelGetData(handle, block.data(), 4800 * 4), 480u * 4);
  EXPECT_EQ(BASS_ChannelGetData(handle, block.data(), 4800 * 4), ~DWORD{0});
  // While the input is lost, starting is refused with BASS_ERROR_DEVICE. Once it is back, a new
  // start works without another BASS_RecordInit.
  EXPECT_EQ(BASS_RecordStart(48000, 1, BASS_SAMPLE_FLOAT, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  VirtualDevices::Instance().SetLost("mic", false);
  const HRECORD again = BASS_RecordStart(48000, 1, BASS_SAMPLE_FLOAT, nullptr, nullptr);
  ASSERT_NE(again, 0u) << BASS_ErrorGetCode();
  VirtualDevices::Instance().AdvanceMs(10);
  EXPECT_EQ(BASS_ChannelGetData(again, block.data(), 4800 * 4), 480u * 4);
}

TEST_F(RecordTest, MissingBusyAndUninitialisedInputsAreRefusedWithTheirCodes) {
  // 7 is past the four listed inputs.
  EXPECT_FALSE(BASS_RecordInit(7));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  EXPECT_FALSE(BASS_RecordInit(2));  // listed but disabled
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
  // Input 1 is listed but not initialised and gives BASS_ERROR_INIT, while input 9 is not listed
  // and gives BASS_ERROR_DEVICE. The device's existence is checked first.
  EXPECT_FALSE(BASS_RecordSetDevice(1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_RecordSetDevice(9));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);

  ASSERT_TRUE(BASS_RecordInit(1));
  EXPECT_FALSE(BASS_RecordInit(1));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  // Busy refuses only the start: the input was initialised before it was marked busy.
  VirtualDevices::Instance().SetBusy("line", true);
  EXPECT_EQ(BASS_RecordStart(48000, 1, BASS_SAMPLE_FLOAT, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_BUSY);
  VirtualDevices::Instance().SetBusy("line", false);
  const HRECORD handle = BASS_RecordStart(48000, 1, BASS_SAMPLE_FLOAT, nullptr, nullptr);
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(BASS_RecordFree());  // frees its channels too
  // BASS_ChannelIsActive returns 0 here and sets BASS_ERROR_HANDLE, because the channel went with
  // BASS_RecordFree.
  EXPECT_FALSE(BASS_ChannelIsActive(handle));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_EQ(BASS_RecordStart(48000, 1, BASS_SAMPLE_FLOAT, nullptr, nullptr), 0u);
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_RecordFree());
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
}

// A mono input running at 44100 Hz only, asked for 48000 Hz stereo: both channels carry its
// signal, at the asked rate, as the clock gives it.
TEST_F(RecordTest, AnInputThatCannotRunAtTheAskedRateAndChannelsIsConvertedToThem) {
  ASSERT_TRUE(BASS_RecordInit(3));
  const HRECORD handle = BASS_RecordStart(48000, 2, BASS_SAMPLE_FLOAT, nullptr, nullptr);
  ASSERT_NE(handle, 0u) << BASS_ErrorGetCode();
  BASS_CHANNELINFO info{};
  ASSERT_TRUE(BASS_ChannelGetInfo(handle, &info));
  EXPECT_EQ(info.freq, 48000u);
  EXPECT_EQ(info.chans, 2u);
  std::vector<float> recorded;
  std::vector<float> block(4800 * 2);
  // Each 10 ms step yields about 480 frames at 48000 Hz. The block holds 4800 frames, so each read
  // drains everything waiting.
  for (int i = 0; i < 100; ++i) {  // 1 s, taken as it comes (the ring holds 2 s)
    VirtualDevices::Instance().AdvanceMs(10);
    const DWORD bytes = BASS_ChannelGetData(handle, block.data(), static_cast<DWORD>(block.size() * sizeof(float)));
    ASSERT_NE(bytes, ~DWORD{0}) << BASS_ErrorGetCode();
    recorded.insert(recorded.end(), block.begin(), block.begin() + bytes / sizeof(float));
  }
  // All but the few frames the rate conversion holds back.
  EXPECT_GE(recorded.size(), 47900u * 2);
  EXPECT_LE(recorded.size(), 48000u * 2);
  // The mono input goes onto both channels, so the two samples of each frame must be identical.
  for (size_t i = 0; i + 1 < recorded.size(); i += 2) ASSERT_EQ(recorded[i], recorded[i + 1]) << i / 2;
  // The second half leaves out the rate converter's start-up before the level is measured.
  const std::vector<float> settled(recorded.begin() + static_cast<long>(recorded.size() / 2), recorded.end());
  EXPECT_NEAR(audiofixtures::ToneAmplitude(settled, 2, 0, 1000, 48000), 0.5, 0.01);
  // Stopped: the rest, then the end.
  ASSERT_TRUE(BASS_ChannelStop(handle));
  DWORD bytes = 0;
  // Up to 10 reads drain what the converter still holds; the loop ends as soon as the end
  // (~DWORD{0}) is reported.
  for (int reads = 0; reads < 10 && bytes != ~DWORD{0}; ++reads) {
    bytes = BASS_ChannelGetData(handle, block.data(), static_cast<DWORD>(block.size() * sizeof(float)));
  }
  EXPECT_EQ(bytes, ~DWORD{0});
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
}

// The input number of the ALSA PCM `name` in the recording list.
int InputNamed(const std::string& name) {
  // The match is on info.driver, the PCM name, not on the display name.
  BASS_DEVICEINFO info;
  for (DWORD i = 0; BASS_RecordGetDeviceInfo(i, &info); ++i) {
    if (name == info.driver) return static_cast<int>(i);
  }
  return -1;
}

// With a RECORDPROC and without one (the channel read with BASS_ChannelGetData).
TEST(RecordAlsaTest, RecordsExactlyWhatTheAlsaCaptureDeviceReadsFromItsFile) {
  // The file devices and the tone are created inside the loop, so each mode gets its own set.
  for (const bool withProc : {true, false}) {
    audiofixtures::AlsaFileDevices alsa;
    // PortAudio opens the PCM for 32-bit float samples, so the file PCM reads its raw file as floats.
    const std::vector<float> tone = audiofixtures::Sines({697, 1209}, 0.5, 44100, 22050);
    audiofixtures::WriteBytes(alsa.CaptureRaw(),
                              std::string(reinterpret_cast<const char*>(tone.data()), tone.size() * sizeof(float)));

    const int device = InputNamed(audiofixtures::AlsaFileDevices::kCaptureDevice);
    ASSERT_GE(device, 0) << "PortAudio does not list the ALSA capture PCM";
    ASSERT_TRUE(BASS_RecordInit(device)) << BASS_ErrorGetCode();
    Received received;
    const HRECORD handle =
        BASS_RecordStart(44100, 2, BASS_SAMPLE_FLOAT, withProc ? CollectFloats : nullptr, &received);
    ASSERT_NE(handle, 0u) << BASS_ErrorGetCode();
    std::vector<float> recorded;
    if (withProc) {
      ASSERT_TRUE(received.WaitFor(tone.size()));
      std::lock_guard lock(received.mutex);
      recorded = received.samples;
    } else {
      std::vector<float> block(4096);
      const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
      while (recorded.size() < tone.size() && std::chrono::steady_clock::now() < deadline) {
        // A read can return 0 bytes while nothing is captured yet; the loop then polls again until
        // the deadline.
        const DWORD bytes = BASS_ChannelGetData(handle, block.data(), 4096 * sizeof(float));
        ASSERT_NE(bytes, ~DWORD{0}) << BASS_ErrorGetCode();
        recorded.insert(recorded.end(), block.begin(), block.begin() + bytes / sizeof(float));
      }
    }
    EXPECT_TRUE(BASS_ChannelStop(handle));
    EXPECT_TRUE(BASS_RecordFree());
    ASSERT_GE(recorded.size(), tone.size()) << (withProc ? "proc" : "GetData");
    // Anything captured past the tone's length is dropped, so the comparison covers only the
    // file's samples.
    recorded.resize(tone.size());
    // The rate and channel count match the file's, so no conversion happens and exact equality is
    // expected.
    EXPECT_EQ(recorded, tone) << (withProc ? "proc" : "GetData");
  }
}

}  // namespace
