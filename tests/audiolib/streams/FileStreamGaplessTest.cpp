// Lossy files carry encoder delay and padding around the audio: the stated length, a straight
// decode and a seek must all count the same frames, those of the audio that was encoded.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "AudioFixtures.h"
#include "audiolib/audiolib.h"

using namespace audiofixtures;

namespace {

constexpr double kSeconds = 6.0;
constexpr DWORD kFloatDecode = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;

struct GaplessCase {
  const char* name;
  const char* codecArgs;
  const char* extension;
  int rate;
};

class GaplessFiles : public testing::TestWithParam<GaplessCase> {
 protected:
  // Two different tones, so a stretch shifted by even one frame differs from the straight decode.
  std::filesystem::path MakeFile() {
    const GaplessCase& c = GetParam();
    const auto frames = static_cast<size_t>(kSeconds * c.rate);
    const auto wav = dir_ / "source.wav";
    WriteWav(wav, Sines({1000, 440}, 0.4, c.rate, frames), c.rate, 2, 16);
    const auto out = dir_ / (std::string("encoded.") + c.extension);
    Encode(wav, out, c.codecArgs);
    return out;
  }
  TempDir dir_;
};

int64_t StatedFrames(HSTREAM stream) {
  const QWORD bytes = BASS_ChannelGetLength(stream, BASS_POS_BYTE);
  if (bytes == static_cast<QWORD>(-1)) return -1;
  return static_cast<int64_t>(bytes / (2 * sizeof(float)));
}

TEST_P(GaplessFiles, StateTheFramesThatDecodeAndSeekToTheSameSamplesAStraightDecodeGives) {
  const GaplessCase& c = GetParam();
  const auto path = MakeFile();
  const HSTREAM stream = BASS_StreamCreateFile(0, path.c_str(), 0, 0, kFloatDecode);
  ASSERT_NE(stream, 0u) << BASS_ErrorGetCode();
  const auto encodedFrames = static_cast<int64_t>(kSeconds * c.rate);

  const int64_t stated = StatedFrames(stream);
  EXPECT_EQ(stated, encodedFrames) << "neither the encoder's delay nor its padding";
  const std::vector<float> straight = ReadFloats(stream, 2, 2 * encodedFrames);
  const auto decoded = static_cast<int64_t>(straight.size() / 2);
  EXPECT_EQ(decoded, stated);
  EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), straight.size() * sizeof(float));
  ASSERT_GT(decoded, 4 * c.rate);

  const int64_t targets[] = {0, 1, c.rate / 2 + 77, 3 * c.rate + 1001, decoded - 3000};
  for (const int64_t target : targets) {
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, static_cast<QWORD>(target) * 2 * sizeof(float),
                                        BASS_POS_BYTE))
        << target << ": " << BASS_ErrorGetCode();
    const std::vector<float> rest = ReadFloats(stream, 2, 2 * encodedFrames);
    EXPECT_EQ(static_cast<int64_t>(rest.size() / 2), decoded - target) << "frames after " << target;
    const size_t compared = std::min<size_t>(rest.size(), 2 * 2048);
    double worst = 0;
    size_t worstAt = 0;
    for (size_t i = 0; i < compared; ++i) {
      const double difference = std::fabs(rest[i] - straight[2 * target + i]);
      if (difference > worst) {
        worst = difference;
        worstAt = i / 2;
      }
    }
    // MP3 and Opus match bit for bit; AAC's noise substitution draws other noise after a seek into
    // the middle (a few 1e-4 at most). A stretch one frame off differs by over 2e-2.
    EXPECT_LT(worst, 1e-3) << "seeking to frame " << target << ": frame " << worstAt << " after it";
  }
  BASS_StreamFree(stream);
}

INSTANTIATE_TEST_SUITE_P(
    AudioLibrary, GaplessFiles,
    testing::Values(GaplessCase{"mp3_44100", "-c:a libmp3lame -b:a 128k", "mp3", 44100},
                    GaplessCase{"mp3_48000_vbr", "-c:a libmp3lame -q:a 4", "mp3", 48000},
                    GaplessCase{"mp3_22050", "-c:a libmp3lame -b:a 64k", "mp3", 22050},
                    GaplessCase{"m4a_44100", "-c:a aac -b:a 128k", "m4a", 44100},
                    GaplessCase{"m4a_48000", "-c:a aac -b:a 128k", "m4a", 48000},
                    GaplessCase{"opus_48000", "-c:a libopus -b:a 128k", "opus", 48000}),
    [](const testing::TestParamInfo<GaplessCase>& info) { return std::string(info.param.name); });

}  // namespace
