/*
 * Tests ReplayGain handling at two levels: parsing a tag's text into decibels, and choosing a
 * track or album tag by gain type and adding the preamp. A table of cases drives each of these,
 * and a last test reads a real tagged FLAC file with the player settings.
 */
#include "playback/scan/ReplayGainLookup.h"

#include <gtest/gtest.h>

#include "AudioFixtures.h"
#include "playback/medialib/TagReader.h"
#include "settings/player/PlayerSettings.h"

namespace {

TEST(ReplayGainLookup, ReadsTheNumberOfATagAndNothingElse) {
  // The accepted forms: an optional sign, a number that may start with a point, an optional "dB"
  // in any case with or without a space, and spaces around it. Commas, exponents, nan, inf and
  // trailing words are rejected.
  const struct {
    const char* tag;
    std::optional<double> db;
  } cases[] = {
      {"-6.52 dB", -6.52}, {"+1.2 dB", 1.2},   {"  -3.10 DB ", -3.1}, {"-6.5dB", -6.5}, {"0", 0.0},
      {"-.5 db", -0.5},    {"", std::nullopt}, {" ", std::nullopt},   {"dB", std::nullopt},
      {"abc", std::nullopt}, {"-6,52 dB", std::nullopt}, {"1.5 dB extra", std::nullopt}, {"1e3 dB", std::nullopt},
      {"nan", std::nullopt}, {"inf dB", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::optional<double> db = ReplayGainTagDb(c.tag);
    // The presence of a value is checked first, so an empty optional is never read.
    ASSERT_EQ(db.has_value(), c.db.has_value());
    if (db) {
      EXPECT_DOUBLE_EQ(*db, *c.db);
    }
  }
}

TEST(ReplayGainLookup, TakesTheTagTheTypeAsksForPlusThePreamp) {
  const struct {
    const char* what;
    int type;
    bool videoOrLineInput;
    const char* track;
    const char* album;
    bool found;
    double gainDb;
  } cases[] = {
      {"type 1: the track tag", 1, false, "-6.52 dB", "-3 dB", true, -0.52},
      {"type 1: the album tag without a track tag", 1, false, "", "+1.2 dB", true, 7.2},
      {"type 1: the album tag for an unreadable track tag", 1, false, "loud", "-2 dB", true, 4.0},
      {"type 2: the album tag", 2, false, "-6.52 dB", "-3 dB", true, 3.0},
      {"type 2: the track tag without an album tag", 2, false, "-6.52 dB", "", true, -0.52},
      {"no tags", 1, false, "", "", false, 0.0},
      {"only unreadable tags", 2, false, "x", "y dB", false, 0.0},
      {"type 0: off", 0, false, "-6.52 dB", "-3 dB", false, 0.0},
      {"a negative type", -1, false, "-6.52 dB", "-3 dB", false, 0.0},
      {"an unknown type", 3, false, "-6.52 dB", "-3 dB", false, 0.0},
      {"a video file or line input", 1, true, "-6.52 dB", "-3 dB", false, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TPlaylistEntry entry;
    entry.ReplayGain_T = c.track;
    entry.ReplayGain_A = c.album;
    TTrackData trackData;
    // When nothing is found the expected gain is 0.0, so this leftover value must be overwritten
    // and not kept.
    trackData.ReplayGain = 99.0;  // left from an earlier track
    EXPECT_EQ(LoadReplayGain(entry, c.videoOrLineInput, c.type, 6.0, trackData), c.found);
    EXPECT_NEAR(trackData.ReplayGain, c.gainDb, 1e-12);
  }
}

TEST(ReplayGainLookup, FindsTheGainOfATaggedFileWithThePlayerSettings) {
  audiofixtures::TempDir dir;
  audiofixtures::WriteWav(dir / "plain.wav", audiofixtures::Sine(440, 0.5, 8000, 8000), 8000, 1, 16);
  audiofixtures::Encode(dir / "plain.wav", dir / "tagged.flac", "-c:a flac -metadata REPLAYGAIN_TRACK_GAIN='-6.50 dB'");
  TPlaylistEntry entry;
  ASSERT_TRUE(ReadTrackTags((dir / "tagged.flac").string(), entry).Succeeded);
  TPlayerSettings settings;
  settings.SetReplayGainPreampRG(4);
  TTrackData trackData;
  EXPECT_TRUE(LoadReplayGain(entry, false, settings, trackData));
  // The preamp comes from the settings: -6.5 dB plus 4.
  EXPECT_DOUBLE_EQ(trackData.ReplayGain, -6.5 + 4);
}

}  // namespace
