/*
 * Tests ParseVIParams and FormatVIParams, which convert a voice-over record to and from text. The
 * text is a list of key=value pairs separated by ';', and a doubled ';;' stands for one literal
 * ';' inside a value. On failure the parser returns an empty optional and puts a fixed message in
 * `error`. FormatVIParams writes text that the parser reads back to an equal record.
 */
#include "playback/engines/VoiceOverParams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// 2000-01-01 00:00 is day 36526 counted from 1899-12-30.
constexpr TDateTime kMillennium = 36526.0;
// TDateTime counts days, so a time of day is a fraction of a day and one second is 1/86400.
constexpr double kSecond = 1.0 / 86400.0;

// The defaults here match what the parser gives for keys that are absent: position 0, probability
// 100, level 0 dB and no expiry.
TVIParams Params(std::string path, int32_t position = 0, int32_t probability = 100, double level = 0.0,
                 bool expiration = false, TDateTime expires = 0.0) {
  return TVIParams{std::move(path), position, probability, level, expiration, expires};
}

void ExpectSame(const TVIParams& actual, const TVIParams& expected) {
  EXPECT_EQ(actual.Path, expected.Path);
  EXPECT_EQ(actual.Position, expected.Position);
  EXPECT_EQ(actual.Probability, expected.Probability);
  EXPECT_EQ(actual.Level, expected.Level);
  EXPECT_EQ(actual.Expiration, expected.Expiration);
  // Expires is checked only when an expiry is set. The tolerance of 1e-9 day (about 86 µs) allows
  // for rounding, because whole seconds are not exact as fractions of a day.
  if (expected.Expiration) {
    EXPECT_NEAR(actual.Expires, expected.Expires, 1e-9);
  }
}

// Keys are matched in any case and in any order, spaces around keys and numbers are ignored, and a
// trailing ';' is allowed. The path value, however, keeps its trailing space. In
// "/odd;;name=x.mp3;;;level=1" each ';;' becomes a ';' in the path, and the third ';' of the run
// ends the path. The leap-day case adds 59 days plus 66615 seconds (18·3600 + 30·60 + 15) to the
// base day.
TEST(VoiceOverParams, ReadsTheTextOfTheRecord) {
  const struct {
    const char* text;
    TVIParams expected;
  } cases[] = {
      {"path=/srv/vo/id.mp3", Params("/srv/vo/id.mp3")},
      {"path=/srv/vo/;position=1;probability=25;level=-3.5", Params("/srv/vo/", 1, 25, -3.5)},
      {" LEVEL = 2e0 ;Path=/a b/c.mp3 ;probability= 0;", Params("/a b/c.mp3 ", 0, 0, 2.0)},
      {"path=/x.mp3;expires=2000-01-01T00:00:00", Params("/x.mp3", 0, 100, 0.0, true, kMillennium)},
      {"path=/x.mp3;expires=2000-02-29T18:30:15",
       Params("/x.mp3", 0, 100, 0.0, true, kMillennium + 59 + (18 * 3600 + 30 * 60 + 15) * kSecond)},
      {"path=/x.mp3;expires=1900-03-01T00:00:00", Params("/x.mp3", 0, 100, 0.0, true, 61.0)},
      {"path=/odd;;name=x.mp3;;;level=1", Params("/odd;name=x.mp3;", 0, 100, 1.0)},
      {"path=/ends;;", Params("/ends;")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<TVIParams> params = ParseVIParams(c.text, error);
    ASSERT_TRUE(params.has_value()) << error;
    ExpectSame(*params, c.expected);
  }
}

// Each failure must give exactly this message. A repeated key is found whatever its case, and an
// empty path counts as no path. Because ';;' is unescaped in every value, "-3;;path=/b" becomes
// the level "-3;path=/b" and fails as a number; it is not reported as a second path. Non-finite
// and overflowing levels are refused. An expiry must have two-digit fields, a 'T' separator, an
// hour below 24 and a real calendar day, and too early a date is refused too.
TEST(VoiceOverParams, RefusesTextItCannotReadAndSaysWhy) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "no path"},
      {"position=1;level=-2", "no path"},
      {"path=", "no path"},
      {"path=/a.mp3;volume=3", "unknown key \"volume\""},
      {"path=/a.mp3;level", "no '=' in \"level\""},
      {"path=/a.mp3;PATH=/b.mp3", "key \"path\" given twice"},
      {"path=/a.mp3;position=2", "bad value for position: \"2\" (0 or 1)"},
      {"path=/a.mp3;position=", "bad value for position: \"\" (0 or 1)"},
      {"path=/a.mp3;probability=101", "bad value for probability: \"101\" (a whole number 0 to 100)"},
      {"path=/a.mp3;probability=50.5", "bad value for probability: \"50.5\" (a whole number 0 to 100)"},
      {"path=/a.mp3;probability=-1", "bad value for probability: \"-1\" (a whole number 0 to 100)"},
      {"path=/a.mp3;level=-3 dB", "bad value for level: \"-3 dB\" (a number of dB)"},
      {"path=/a.mp3;level=inf", "bad value for level: \"inf\" (a number of dB)"},
      {"path=/a.mp3;level=1e999", "bad value for level: \"1e999\" (a number of dB)"},
      {"path=/a.mp3;level=-3;;path=/b", "bad value for level: \"-3;path=/b\" (a number of dB)"},
      {"path=/a.mp3;expires=2023-02-29T00:00:00", "bad value for expires: \"2023-02-29T00:00:00\" (YYYY-MM-DDTHH:MM:SS)"},
      {"path=/a.mp3;expires=2023-01-01 10:00:00", "bad value for expires: \"2023-01-01 10:00:00\" (YYYY-MM-DDTHH:MM:SS)"},
      {"path=/a.mp3;expires=2023-01-01T24:00:00", "bad value for expires: \"2023-01-01T24:00:00\" (YYYY-MM-DDTHH:MM:SS)"},
      {"path=/a.mp3;expires=2023-1-01T10:00:00", "bad value for expires: \"2023-1-01T10:00:00\" (YYYY-MM-DDTHH:MM:SS)"},
      {"path=/a.mp3;expires=1899-12-31T10:00:00", "bad value for expires: \"1899-12-31T10:00:00\" (YYYY-MM-DDTHH:MM:SS)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(ParseVIParams(c.text, error).has_value());
    EXPECT_EQ(error, c.error);
  }
}

// The records cover paths containing ';', '=' and spaces, a level that needs full double precision
// (compared exactly), and expiry times to the second at both ends of the accepted range.
TEST(VoiceOverParams, ReadsBackWhatItWrites) {
  const TVIParams records[] = {
      Params("/srv/vo/id.mp3"),
      Params("/srv/vo folder/", 1, 0, -12.25),
      Params("/semi;colons;;/end;", 0, 37, 0.1),
      Params("/with=equals and spaces ", 1, 100, -0.3333333333333333, true, kMillennium + 9000.5 + 7 * kSecond),
      Params("/x.mp3", 0, 100, 6.0, true, 2.0),  // 1900-01-01T00:00:00
      Params("/x.mp3", 0, 100, 0.0, true, 2958465.0 + 86399 * kSecond),  // 9999-12-31T23:59:59
  };
  for (const TVIParams& record : records) {
    const std::string text = FormatVIParams(record);
    SCOPED_TRACE(text);
    std::string error;
    const std::optional<TVIParams> back = ParseVIParams(text, error);
    ASSERT_TRUE(back.has_value()) << error;
    ExpectSame(*back, record);
  }
  // This pins the exact text: keys in the order path, position, probability, level, expires; the
  // ';' in the path doubled; and 0.75 of a day written as 18:00:00.
  EXPECT_EQ(FormatVIParams(Params("/a;b.mp3", 1, 50, -3.5, true, kMillennium + 0.75)),
            "path=/a;;b.mp3;position=1;probability=50;level=-3.5;expires=2000-01-01T18:00:00");
}

}  // namespace
