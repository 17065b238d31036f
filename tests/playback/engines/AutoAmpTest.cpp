#include "playback/engines/AutoAmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "AudioFixtures.h"
#include "audiolib/audiolib.h"

namespace {

constexpr int kRate = 48000;
constexpr int kChans = 2;
constexpr size_t kWindowFrames = kRate / 20;  // the effect's 50 ms measuring window
constexpr double kWindowSec = 0.05;
// Reads in blocks that do not divide the window, so windows straddle blocks.
constexpr size_t kReadBlockFrames = 1000;

// A stereo tone (440 Hz left, 550 Hz right) whose RMS over both channels is levelDb dBFS.
std::vector<float> Tone(double levelDb, double seconds) {
  const double amplitude = std::sqrt(2.0) * std::pow(10.0, levelDb / 20.0);
  return audiofixtures::Sines({440, 550}, amplitude, kRate, static_cast<size_t>(std::lround(seconds * kRate)));
}

std::vector<float> Joined(std::initializer_list<std::vector<float>> parts) {
  std::vector<float> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A decode-only float push stream holding `samples` and then ending; freed with the object.
class PushStream {
 public:
  explicit PushStream(const std::vector<float>& samples, int chans = kChans)
      : handle_(BASS_StreamCreate(kRate, chans, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, STREAMPROC_PUSH, nullptr)) {
    BASS_StreamPutData(handle_, samples.data(),
                       static_cast<DWORD>(samples.size() * sizeof(float)) | BASS_STREAMPROC_END);
  }
  ~PushStream() { BASS_StreamFree(handle_); }
  PushStream(const PushStream&) = delete;
  PushStream& operator=(const PushStream&) = delete;
  HSTREAM handle() const { return handle_; }
  std::vector<float> Read(double seconds) const {
    return audiofixtures::ReadFloats(handle_, kChans, static_cast<size_t>(std::lround(seconds * kRate)),
                                     kReadBlockFrames);
  }

 private:
  HSTREAM handle_;
};

double Rms(const float* samples, size_t count) {
  double squares = 0;
  for (size_t i = 0; i < count; ++i) squares += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(squares / static_cast<double>(count));
}

// The gain of each 50 ms window of `out` against `in` (from the same start), dB.
std::vector<double> WindowGainsDb(const std::vector<float>& in, const std::vector<float>& out) {
  std::vector<double> gains;
  const size_t window = kWindowFrames * kChans;
  for (size_t at = 0; at + window <= std::min(in.size(), out.size()); at += window) {
    gains.push_back(20.0 * std::log10(Rms(&out[at], window) / Rms(&in[at], window)));
  }
  return gains;
}

std::vector<float> Tail(const std::vector<float>& all, size_t fromSample) {
  return std::vector<float>(all.begin() + static_cast<ptrdiff_t>(fromSample), all.end());
}

TAutoAmpPreset Preset(float target, float quiet, float rate, float delay) {
  TAutoAmpPreset preset;
  preset.target_lev = target;
  preset.quiet_lev = quiet;
  preset.rate = rate;
  preset.delay = delay;
  return preset;
}

struct LevelCase {
  const char* what;
  double inputDb;
  float quietDb;
  float rateDbPerSec;
  double expectedGainDb;
};

TEST(AutoAmp, MovesTheGainTowardTheTargetAtTheRateAndStopsThere) {
  const LevelCase cases[] = {
      {"a quiet tone rises", -30.0, -50.0f, 6.0f, 12.0},
      {"a loud tone falls", -6.0, -50.0f, 6.0f, -12.0},
      {"a very quiet tone rises to the highest gain", -50.0, -60.0f, 10.0f, 20.0},
  };
  for (const LevelCase& c : cases) {
    SCOPED_TRACE(c.what);
    const double seconds = std::fabs(c.expectedGainDb) / c.rateDbPerSec + 1.5;
    const std::vector<float> in = Tone(c.inputDb, seconds);
    PushStream stream(in);
    TAutoAmp amp;
    amp.SetPreset(Preset(-18.0f, c.quietDb, c.rateDbPerSec, 0.0f));
    ASSERT_TRUE(amp.Add(stream.handle(), 0));
    const std::vector<double> gains = WindowGainsDb(in, stream.Read(seconds));
    ASSERT_EQ(gains.size(), static_cast<size_t>(std::lround(seconds / kWindowSec)));
    const double direction = c.expectedGainDb > 0 ? 1.0 : -1.0;
    for (size_t w = 0; w < gains.size(); ++w) {
      const double endSec = static_cast<double>(w + 1) * kWindowSec;
      const double moved = direction * gains[w];
      // The first window only measures; from then on at most rate x time.
      ASSERT_LE(moved, c.rateDbPerSec * (endSec - kWindowSec) + 0.02) << "window " << w;
      ASSERT_LE(moved, std::fabs(c.expectedGainDb) + 0.05) << "window " << w << " overshoots";
      // ...and not slower than the rate until it is there (a window's mean lags its end by half).
      const double due = std::min(std::fabs(c.expectedGainDb), c.rateDbPerSec * (endSec - 2 * kWindowSec));
      ASSERT_GE(moved, due - 0.05) << "window " << w;
    }
    EXPECT_NEAR(gains.back(), c.expectedGainDb, 0.05);
    EXPECT_NEAR(amp.GainDb(), c.expectedGainDb, 0.05);
  }
}

TEST(AutoAmp, KeepsTheGainThroughAPassageBelowTheQuietLevel) {
  // Each part a whole number of windows, so no window mixes two parts.
  const std::vector<float> in = Joined({Tone(-30.0, 3.0), Tone(-60.0, 2.0), std::vector<float>(kRate * kChans, 0.0f),
                                        Tone(-30.0, 1.0)});
  PushStream stream(in);
  TAutoAmp amp;
  amp.SetPreset(Preset(-18.0f, -45.0f, 6.0f, 0.0f));
  ASSERT_TRUE(amp.Add(stream.handle(), 0));
  const std::vector<float> out = stream.Read(7.0);
  const std::vector<double> gains = WindowGainsDb(in, out);
  ASSERT_EQ(gains.size(), 140u);
  ASSERT_NEAR(gains[59], 12.0, 0.05) << "the loud part reached the target";
  for (size_t w = 60; w < 100; ++w) EXPECT_NEAR(gains[w], 12.0, 0.05) << "quiet window " << w;
  for (size_t w = 120; w < 140; ++w) EXPECT_NEAR(gains[w], 12.0, 0.05) << "window after the silence " << w;
  EXPECT_EQ(audiofixtures::Peak(std::vector<float>(out.begin() + 5 * kRate * kChans, out.begin() + 6 * kRate * kChans)),
            0.0f)
      << "silence stays silence";
}

TEST(AutoAmp, HoldsTheChangeBackForTheDelay) {
  const std::vector<float> in = Tone(-30.0, 2.0);
  PushStream stream(in);
  TAutoAmp amp;
  amp.SetPreset(Preset(-18.0f, -50.0f, 6.0f, 1000.0f));
  ASSERT_TRUE(amp.Add(stream.handle(), 0));
  const std::vector<double> gains = WindowGainsDb(in, stream.Read(2.0));
  for (size_t w = 0; w < 20; ++w) EXPECT_NEAR(gains[w], 0.0, 0.001) << "window " << w << " is within the delay";
  EXPECT_GT(gains[21], 0.2) << "the gain follows once the level has been off target for the delay";
}

TEST(AutoAmp, DoesNotFollowAnExcursionShorterThanTheDelay) {
  const std::vector<float> in = Joined({Tone(-18.0, 1.0), Tone(-30.0, 0.5), Tone(-18.0, 1.0), Tone(-30.0, 0.5)});
  PushStream stream(in);
  TAutoAmp amp;
  amp.SetPreset(Preset(-18.0f, -50.0f, 6.0f, 600.0f));
  ASSERT_TRUE(amp.Add(stream.handle(), 0));
  for (double gain : WindowGainsDb(in, stream.Read(3.0))) ASSERT_NEAR(gain, 0.0, 0.001);
}

TEST(AutoAmp, NeverTakesASampleAboveFullScale) {
  // The gain first climbs to +20 dB on a very quiet tone; then loud bursts come, one beyond full scale.
  const std::vector<float> in = Joined({Tone(-50.0, 1.0), Tone(-3.5, 0.2), Tone(-50.0, 0.5), Tone(0.5, 0.2)});
  PushStream stream(in);
  TAutoAmp amp;
  amp.SetPreset(Preset(-18.0f, -60.0f, 40.0f, 0.0f));
  ASSERT_TRUE(amp.Add(stream.handle(), 0));
  const std::vector<float> out = stream.Read(1.9);
  ASSERT_EQ(out.size(), in.size());
  ASSERT_NEAR(WindowGainsDb(in, out)[19], 20.0, 0.05);
  EXPECT_LE(audiofixtures::Peak(out), 1.0f);
  const std::vector<float> firstBurst(out.begin() + kRate * kChans, out.begin() + kRate * kChans * 12 / 10);
  EXPECT_GT(audiofixtures::Peak(firstBurst), 0.99f) << "the guard lowers the gain only as far as it must";
  for (size_t i = 0; i < in.size(); i += kChans) {
    if (std::fabs(in[i]) > 0.1f && std::fabs(in[i + 1]) > 0.1f) {
      ASSERT_NEAR(out[i] / in[i], out[i + 1] / in[i + 1], 1e-5) << "frame " << i / kChans << " is scaled, not clipped";
    }
  }
}

TEST(AutoAmp, RemovedItLeavesTheSoundAsItComes) {
  const std::vector<float> in = Tone(-30.0, 3.0);
  PushStream stream(in);
  TAutoAmp amp;
  amp.SetPreset(Preset(-18.0f, -50.0f, 6.0f, 0.0f));
  ASSERT_TRUE(amp.Add(stream.handle(), 0));
  ASSERT_TRUE(amp.IsActive());
  EXPECT_EQ(amp.Channel(), stream.handle());
  const std::vector<float> before = stream.Read(1.5);
  ASSERT_GT(amp.GainDb(), 5.0);
  amp.Remove();
  EXPECT_FALSE(amp.IsActive());
  EXPECT_EQ(amp.GainDb(), 0.0);
  EXPECT_EQ(stream.Read(1.5), Tail(in, before.size()));
  amp.Remove();  // harmless a second time
}

TEST(AutoAmp, AddedAgainToItsChannelItGoesOnWithItsGain) {
  for (int priority : {0, 7}) {
    SCOPED_TRACE(priority);
    const std::vector<float> in = Tone(-30.0, 2.0);
    PushStream stream(in);
    TAutoAmp amp;
    amp.SetPreset(Preset(-18.0f, -50.0f, 6.0f, 0.0f));
    ASSERT_TRUE(amp.Add(stream.handle(), 0));
    const std::vector<float> before = stream.Read(1.0);
    const double gainBefore = amp.GainDb();
    ASSERT_GT(gainBefore, 5.0);
    ASSERT_TRUE(amp.Add(stream.handle(), priority));
    EXPECT_EQ(amp.GainDb(), gainBefore);
    const std::vector<double> gains = WindowGainsDb(Tail(in, before.size()), stream.Read(1.0));
    EXPECT_GT(gains.front(), gainBefore) << "not started again from 0 dB";
  }
}

TEST(AutoAmp, RefusesAChannelThatIsNotThereOrGivesNoFloatSamples) {
  TAutoAmp amp;
  EXPECT_FALSE(amp.Add(0, 0));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  const HSTREAM shorts = BASS_StreamCreate(kRate, kChans, BASS_STREAM_DECODE, STREAMPROC_PUSH, nullptr);
  EXPECT_FALSE(amp.Add(shorts, 0));
  EXPECT_FALSE(amp.IsActive());
  // With float DSP samples asked for, a 16-bit channel will do.
  ASSERT_TRUE(BASS_SetConfig(BASS_CONFIG_FLOATDSP, 1));
  EXPECT_TRUE(amp.Add(shorts, 0));
  amp.Remove();
  BASS_SetConfig(BASS_CONFIG_FLOATDSP, 0);
  BASS_StreamFree(shorts);
}

// An endless mono stream of one value, read by the caller's thread.
DWORD Constant(HSTREAM, void* buffer, DWORD length, void* user) {
  const float value = *static_cast<const float*>(user);
  std::fill_n(static_cast<float*>(buffer), length / sizeof(float), value);
  return length;
}

constexpr float kDc = 0.1f;  // -20 dBFS
// The largest change from one sample to the next that a gain moving at rateDbPerSec may make to a
// steady input, relative to the sample (with some room for float rounding).
float AllowedStep(float rateDbPerSec) { return std::pow(10.0f, rateDbPerSec / kRate / 20.0f) - 1.0f + 1e-6f; }

float LargestRelativeStep(const std::vector<float>& out) {
  float largest = 0;
  for (size_t i = 1; i < out.size(); ++i) largest = std::max(largest, std::fabs(out[i] - out[i - 1]) / out[i - 1]);
  return largest;
}

TEST(AutoAmp, UpdateTakesTheRunningEffectToTheNewPresetWithoutAJump) {
  float dc = kDc;
  const HSTREAM stream = BASS_StreamCreate(kRate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, Constant, &dc);
  TAutoAmp amp;
  amp.SetPreset(Preset(-20.0f, -50.0f, 20.0f, 0.0f));
  ASSERT_TRUE(amp.Add(stream, 0));
  std::vector<float> out = audiofixtures::ReadFloats(stream, 1, kRate, kReadBlockFrames);
  ASSERT_NEAR(out.back(), kDc, 1e-6) << "on target: the gain stays at 0 dB";
  amp.SetPreset(Preset(-8.0f, -50.0f, 20.0f, 0.0f));
  EXPECT_EQ(audiofixtures::ReadFloats(stream, 1, kRate / 2, kReadBlockFrames).back(), out.back())
      << "a preset only set is not yet in force";
  amp.Update();
  out = audiofixtures::ReadFloats(stream, 1, kRate, kReadBlockFrames);
  EXPECT_LE(LargestRelativeStep(out), AllowedStep(20.0f));
  EXPECT_NEAR(20.0 * std::log10(out.back() / kDc), 12.0, 0.05) << "+12 dB at 20 dB/s in 0.6 s";
  EXPECT_NEAR(amp.GainDb(), 12.0, 0.05);
  BASS_StreamFree(stream);
}

TEST(AutoAmp, PresetChangesAndRemovalWhileAnotherThreadReadsNeitherJumpNorRace) {
  float dc = kDc;
  const HSTREAM stream = BASS_StreamCreate(kRate, 1, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT, Constant, &dc);
  TAutoAmp amp;
  amp.SetPreset(Preset(-20.0f, -50.0f, 100.0f, 0.0f));
  ASSERT_TRUE(amp.Add(stream, 0));

  // The reader keeps, per block, whether it is the input untouched and its largest step (from the
  // previous block's last sample on); it stops when told or after kMaxBlocks.
  constexpr size_t kMaxBlocks = 200000;
  std::vector<char> untouched(kMaxBlocks);
  std::vector<float> largestStep(kMaxBlocks);
  std::atomic<size_t> blocksRead{0};
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    std::vector<float> block(kReadBlockFrames);
    float previous = kDc;
    for (size_t b = 0; b < kMaxBlocks && !stop.load(); ++b) {
      BASS_ChannelGetData(stream, block.data(), static_cast<DWORD>(block.size() * sizeof(float)));
      untouched[b] = std::all_of(block.begin(), block.end(), [](float v) { return v == kDc; });
      largestStep[b] = std::max(LargestRelativeStep(block), std::fabs(block.front() - previous) / previous);
      previous = block.back();
      blocksRead.store(b + 1);
    }
  });
  // Targets of -10 and -30 dBFS in turn while the reader plays on, then the effect comes off.
  for (int change = 0; blocksRead.load() < 500; ++change) {
    amp.SetPreset(Preset(change % 2 == 0 ? -10.0f : -30.0f, -50.0f, 100.0f, 0.0f));
    amp.Update();
    EXPECT_LE(std::fabs(amp.GainDb()), 10.0 + 1e-3);
    std::this_thread::yield();
  }
  // Blocks read before Remove began had the effect all through; those begun after it returned
  // have none; the ones between may have either.
  const size_t readBeforeRemoving = blocksRead.load();
  amp.Remove();
  const size_t readWhileRemoving = blocksRead.load() + 1;
  while (blocksRead.load() < std::min(readWhileRemoving + 50, kMaxBlocks)) std::this_thread::yield();
  stop = true;
  reader.join();

  const size_t read = blocksRead.load();
  ASSERT_GT(read, readWhileRemoving);
  for (size_t b = 0; b < readBeforeRemoving; ++b) ASSERT_LE(largestStep[b], AllowedStep(100.0f)) << "block " << b;
  for (size_t b = readWhileRemoving; b < read; ++b) ASSERT_TRUE(untouched[b]) << "block " << b << " after removal";
  BASS_StreamFree(stream);
}

}  // namespace
