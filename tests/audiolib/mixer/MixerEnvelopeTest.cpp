// Envelopes as the playback engines give them: nodes out of order for short intros, and an
// envelope that must be in place before a source added to a mixer in use is first mixed.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "AudioFixtures.h"
#include "audiolib/audiolib.h"

using namespace audiofixtures;

namespace {

constexpr DWORD kFloatDecode = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
constexpr DWORD kRate = 8000;
constexpr QWORD kFrameBytes = sizeof(float);  // mono float

DWORD Ones(HSTREAM, void* buffer, DWORD length, void*) {
  auto* samples = static_cast<float*>(buffer);
  for (DWORD i = 0; i < length / sizeof(float); ++i) samples[i] = 1.0f;
  return length;
}

struct OrderCase {
  const char* name;
  std::vector<std::pair<size_t, float>> nodes;     // frame, gain, in the order given
  std::vector<std::pair<size_t, float>> expected;  // frame, gain of the mix
};

class EnvelopeNodeOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(EnvelopeNodeOrder, ANodeBeforeTheOneAheadOfItMovesUpToIt) {
  const OrderCase& c = GetParam();
  const HSTREAM mixer = BASS_Mixer_StreamCreate(kRate, 1, kFloatDecode);
  const HSTREAM intro = BASS_StreamCreate(kRate, 1, kFloatDecode, Ones, nullptr);
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, intro, 0));
  std::vector<BASS_MIXER_NODE> nodes;
  for (const auto& [frame, gain] : c.nodes) nodes.push_back({frame * kFrameBytes, gain});
  ASSERT_TRUE(BASS_Mixer_ChannelSetEnvelope(intro, BASS_MIXER_ENV_VOL, nodes.data(),
                                            static_cast<DWORD>(nodes.size())))
      << BASS_ErrorGetCode();
  const std::vector<float> mix = ReadFloats(mixer, 1, 4000, 333);
  for (const auto& [frame, gain] : c.expected) {
    EXPECT_NEAR(mix[frame], gain, 1e-6) << "frame " << frame;
  }
  BASS_StreamFree(intro);
  BASS_StreamFree(mixer);
}

INSTANTIATE_TEST_SUITE_P(
    Intros, EnvelopeNodeOrder,
    testing::Values(
        // 300 ms with a 150 ms fade-in and a 200 ms fade-out: the fade-out node (at 100 ms) moves
        // to 150 ms, so the fade-in completes and the fade-out takes the last 150 ms.
        OrderCase{"FadesLongerThanTheIntro",
                  {{0, 0.0f}, {1200, 1.0f}, {800, 1.0f}, {2400, 0.0f}},
                  {{0, 0.0f}, {600, 0.5f}, {1200, 1.0f}, {1800, 0.5f}, {2400, 0.0f}, {3000, 0.0f}}},
        // A fade-out that would start before the intro does: it starts where the fade-in ends
        // (the gain steps from the fade-in's 1.0 to the fade-out's start value there).
        OrderCase{"FadeOutBeforeTheStart",
                  {{0, 0.0f}, {400, 1.0f}, {0, 0.5f}, {1200, 0.0f}},
                  {{200, 0.5f}, {399, 399.0f / 400}, {400, 0.5f}, {800, 0.25f}, {1200, 0.0f}}}),
    [](const testing::TestParamInfo<OrderCase>& info) { return info.param.name; });

// In a mixer that another thread reads, a source added paused does not play until the pause is
// cleared, so its envelope is in place from its first mixed frame whenever the reader comes in
// between the calls (here, a block read between each of them).
TEST(EnvelopeOfALiveAdd, AddedPausedTheEnvelopeHoldsFromTheFirstMixedFrame) {
  const HSTREAM mixer = BASS_Mixer_StreamCreate(kRate, 1, kFloatDecode | BASS_MIXER_NONSTOP);
  const HSTREAM intro = BASS_StreamCreate(kRate, 1, kFloatDecode, Ones, nullptr);
  ASSERT_EQ(ReadFloats(mixer, 1, 500, 500).size(), 500u);
  ASSERT_TRUE(BASS_Mixer_StreamAddChannel(mixer, intro, BASS_MIXER_CHAN_PAUSE));
  EXPECT_EQ(Peak(ReadFloats(mixer, 1, 500, 500)), 0.0f) << "paused: not mixed";
  const BASS_MIXER_NODE nodes[] = {{0, 0.0f}, {1000 * kFrameBytes, 1.0f}};
  ASSERT_TRUE(BASS_Mixer_ChannelSetEnvelope(intro, BASS_MIXER_ENV_VOL, nodes, 2));
  EXPECT_EQ(Peak(ReadFloats(mixer, 1, 500, 500)), 0.0f);
  ASSERT_EQ(BASS_Mixer_ChannelFlags(intro, 0, BASS_MIXER_CHAN_PAUSE), 0u);
  const std::vector<float> mix = ReadFloats(mixer, 1, 1500, 500);
  for (size_t frame : {size_t{0}, size_t{1}, size_t{500}, size_t{999}, size_t{1000}, size_t{1499}}) {
    EXPECT_NEAR(mix[frame], frame >= 1000 ? 1.0 : frame / 1000.0, 1e-6) << "frame " << frame;
  }
  BASS_StreamFree(intro);
  BASS_StreamFree(mixer);
}

}  // namespace
