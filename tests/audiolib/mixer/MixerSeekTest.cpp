// Seeking a channel while it is a source of a mixer: the mixer follows the jump at once.
#include <gtest/gtest.h>

#include <vector>

#include "AudioFixtures.h"
#include "audiolib/audiolib.h"

using namespace audiofixtures;

namespace {

constexpr DWORD kFloatDecode = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
constexpr DWORD kMixerRate = 48000;
constexpr QWORD kFrameBytes = sizeof(float);  // mono float

// A mono float WAV of 250 ms: +0.5 for its first half, -0.5 for the rest, so any sample of the
// old position that is still mixed after a seek back to 0 shows as a negative one.
HSTREAM HalfAndHalf(const TempDir& dir, DWORD rate) {
  std::vector<float> samples(rate / 4, 0.5f);
  for (size_t i = samples.size() / 2; i < samples.size(); ++i) samples[i] = -0.5f;
  WriteWav(dir / "source.wav", samples, static_cast<int>(rate), 1, 32);
  return BASS_StreamCreateFile(0, (dir / "source.wav").c_str(), 0, 0, kFloatDecode);
}

struct SeekCase {
  const char* name;
  DWORD sourceRate;
  bool inEngineMixer;       // the source sits in a mixer that ends with it, inside the mixer read
  size_t framesBeforeSeek;  // mixer frames read before the seek; past 12000 the source has ended
};

class MixerSourceSeek : public testing::TestWithParam<SeekCase> {};

TEST_P(MixerSourceSeek, PlaysFromTheNewPositionWithNothingOfTheOldAndCountsFromThere) {
  const SeekCase& c = GetParam();
  TempDir dir;
  const HSTREAM playback = BASS_Mixer_StreamCreate(kMixerRate, 1, kFloatDecode | BASS_MIXER_NONSTOP);
  const HSTREAM source = HalfAndHalf(dir, c.sourceRate);
  ASSERT_NE(source, 0u);
  HSTREAM engine = 0;
  if (c.inEngineMixer) {
    engine = BASS_Mixer_StreamCreate(c.sourceRate, 1, kFloatDecode | BASS_MIXER_END);
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(engine, source, 0));
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(playback, engine, 0));
  } else {
    ASSERT_TRUE(BASS_Mixer_StreamAddChannel(playback, source, 0));
  }
  ASSERT_EQ(ReadFloats(playback, 1, c.framesBeforeSeek, 480).size(), c.framesBeforeSeek);

  ASSERT_TRUE(BASS_ChannelSetPosition(source, 0, BASS_POS_BYTE));
  EXPECT_EQ(BASS_ChannelIsActive(source), BASS_ACTIVE_PLAYING);
  const std::vector<float> after = ReadFloats(playback, 1, 2400, 480);
  ASSERT_EQ(after.size(), 2400u);
  // The resampler's filter starts from silence, so the first frames rise to the level.
  for (size_t i = 0; i < after.size(); ++i) {
    ASSERT_GT(after[i], -0.01f) << "old data at frame " << i;
    if (i >= 64) {
      ASSERT_NEAR(after[i], 0.5f, 0.01f) << "frame " << i;
    }
  }
  const QWORD expected = QWORD{2400} * c.sourceRate / kMixerRate * kFrameBytes;
  const QWORD position = BASS_Mixer_ChannelGetPosition(source, BASS_POS_BYTE);
  // Inside the engine mixer the source counts what that mixer mixed, which includes what the
  // outer resampler read ahead.
  const QWORD readAhead = c.inEngineMixer && c.sourceRate != kMixerRate ? 64 * kFrameBytes : 0;
  EXPECT_GE(position, expected);
  EXPECT_LE(position, expected + readAhead);
  BASS_StreamFree(source);
  BASS_StreamFree(engine);
  BASS_StreamFree(playback);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, MixerSourceSeek,
    testing::Values(SeekCase{"MidwayDirect", kMixerRate, false, 9000},
                    SeekCase{"MidwayResampled", 44100, false, 9000},
                    SeekCase{"EndedDirect", kMixerRate, false, 15000},
                    SeekCase{"EndedResampled", 44100, false, 15000},
                    SeekCase{"MidwayInEngineMixer", 44100, true, 9000},
                    SeekCase{"EndedEngineMixer", 44100, true, 15000},
                    SeekCase{"EndedEngineMixerSameRate", kMixerRate, true, 15000}),
    [](const testing::TestParamInfo<SeekCase>& info) { return info.param.name; });

// A loop restart done from the source's own END sync, on the mixer's reading thread: the mixer goes
// on with the start of the source in the next block.
void BackToStart(HSYNC, DWORD channel, DWORD, void*) {
  BASS_ChannelSetPosition(channel, 0, BASS_POS_BYTE);
}

TEST(MixerSourceSeek, AnEndSyncThatSeeksBackLoopsTheSourceWithoutAGap) {
  TempDir dir;
  const HSTREAM engine = BASS_Mixer_StreamCreate(kMixerRate, 1, kFloatDecode | BASS_MIXER_END);
  const HSTREAM source = HalfAndHalf(dir, kMixerRate);
  ASSERT_NE(BASS_ChannelSetSync(source, BASS_SYNC_END | BASS_SYNC_MIXTIME, 0, BackToStart, nullptr),
            0u);
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(engine, source, 0));
  const size_t length = kMixerRate / 4;
  const std::vector<float> mix = ReadFloats(engine, 1, 2 * length + 1000, 700);
  ASSERT_EQ(mix.size(), 2 * length + 1000) << "the mixer did not end";
  for (size_t i : {size_t{0}, length / 2 - 1, length - 1}) {
    EXPECT_EQ(mix[i], mix[i + length]) << "frame " << i << " of the second pass";
  }
  EXPECT_EQ(mix[2 * length], 0.5f);
  BASS_StreamFree(source);
  BASS_StreamFree(engine);
}

}  // namespace
