/*
 * Tests WritePlayStatistics, which stores a play count and a last-played text in an audio file's
 * tags and reports success, or a reason, in a TTagResult. Each test encodes a generated WAV into
 * real files with ffmpeg. The result is read back with ReadTrackTags, and ffprobe and ffmpeg check
 * it independently. Refused or failed writes must leave the file's bytes as they were and no extra
 * file in the folder.
 */
#include "playback/medialib/PlayStatisticsWriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "AudioFixtures.h"
#include "playback/medialib/TagReader.h"

using audiofixtures::ReadBytes;
using audiofixtures::TempDir;
using audiofixtures::WriteBytes;

namespace {

constexpr int Rate = 44100;

// The tests rely on the order of kFormats: index 1 is FLAC, and indexes 2 and 3 are the two Ogg
// formats.
struct Format {
  const char* extension;
  const char* codecArgs;
  bool ffprobeShowsTheCount;  // ffmpeg reads no ID3v2 chunk of a WAV
};

const Format kFormats[] = {
    {"mp3", "-c:a libmp3lame -b:a 128k -id3v2_version 3", true},
    {"flac", "-c:a flac", true},
    {"ogg", "-c:a libvorbis", true},
    {"opus", "-c:a libopus -b:a 64k", true},
    {"m4a", "-c:a aac -b:a 128k", true},
    {"wav", "-c:a pcm_s16le", false},
};

// The source WAV (2 s of stereo 16-bit sines) is written only once per TempDir. Each format is
// then encoded from it with the title "Song" and the artist "Band".
std::filesystem::path MakeFile(const TempDir& dir, const Format& format) {
  const std::filesystem::path wav = dir / "source.wav";
  if (!std::filesystem::exists(wav)) {
    audiofixtures::WriteWav(wav, audiofixtures::Sines({440, 660}, 0.5, Rate, 2 * Rate), Rate, 2, 16);
  }
  const std::filesystem::path out = dir / (std::string("track.") + format.extension);
  audiofixtures::Encode(wav, out, std::string(format.codecArgs) + " -metadata title=Song -metadata artist=Band");
  return out;
}

// The play count as ffprobe, a reader of its own, finds it among the file's or stream's tags.
std::string CountSeenByFfprobe(const std::filesystem::path& file) {
  // With nw=1 and nk=1, ffprobe prints only the values, one per line. A count stored once
  // therefore reads "6\n"; a count found both as a format tag and as a stream tag would give two
  // lines.
  const std::string command = "ffprobe -v error -show_entries format_tags=PLAYCOUNT:stream_tags=PLAYCOUNT "
                              "-of default=nw=1:nk=1 '" + file.string() + "'";
  std::string output;
  // If popen fails, the output stays empty and the comparison with "6\n" fails.
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    ::pclose(pipe);
  }
  return output;
}

// ffmpeg decodes the whole file without an error.
bool DecodesCleanly(const std::filesystem::path& file) {
  // -xerror makes ffmpeg stop with a non-zero status at the first decoding error, and "-f null -"
  // decodes without writing any output. A zero status therefore means the audio survived the
  // rewrite.
  const std::string command = "ffmpeg -nostdin -v error -xerror -i '" + file.string() + "' -f null - 2>/dev/null";
  return std::system(command.c_str()) == 0;
}

// Mode 0640 is set before writing so that the test can check the rewrite keeps the permission
// bits. The title, the artist and the duration read before the write must all be unchanged after
// it.
TEST(PlayStatisticsWriter, StoresCountAndDateThatTheReaderReadsBackWithTagsAndAudioIntact) {
  for (const Format& format : kFormats) {
    SCOPED_TRACE(format.extension);
    TempDir dir;
    const std::filesystem::path file = MakeFile(dir, format);
    ::chmod(file.c_str(), 0640);
    TPlaylistEntry before;
    ASSERT_TRUE(ReadTrackTags(file.string(), before).Succeeded);

    TTagResult result = WritePlayStatistics(file.string(), 5, "2026-12-10 15:48:23");
    ASSERT_TRUE(result.Succeeded) << result.Reason;
    // A second write with a different count must leave only the latest values: 6 and the second
    // date.
    result = WritePlayStatistics(file.string(), 6, "2026-12-11 08:00:00");  // replaces, not adds
    ASSERT_TRUE(result.Succeeded) << result.Reason;

    TPlaylistEntry after;
    ASSERT_TRUE(ReadTrackTags(file.string(), after).Succeeded);
    EXPECT_EQ(after.PlayCount, 6);
    EXPECT_EQ(after.DateLastPlayed, "2026-12-11 08:00:00");
    EXPECT_EQ(after.Title, "Song");
    EXPECT_EQ(after.Artist, "Band");
    EXPECT_EQ(after.Duration, before.Duration);
    EXPECT_TRUE(DecodesCleanly(file));
    if (format.ffprobeShowsTheCount) {
      EXPECT_EQ(CountSeenByFfprobe(file), "6\n");
    }
    struct stat status {};
    ASSERT_EQ(::stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u) << "permission bits kept";
    // The two entries expected are the source WAV and the track.
    const std::vector<std::filesystem::path> left(std::filesystem::directory_iterator(dir.path()), {});
    EXPECT_EQ(left.size(), 2u) << "no temporary file left beside the track";
  }
}

// An MP3 keeps the ID3v2 version it had (3 stays 3, 4 stays 4). An MP3 with no ID3v2 tag gets a
// version 4 tag at its start. No ID3v1 "TAG" block may appear in the last 128 bytes, and a TXXX
// frame must be present.
TEST(PlayStatisticsWriter, AnMp3KeepsItsId3v2VersionAndGetsNoId3v1Tag) {
  struct Case {
    const char* ffmpegVersion;  // 0: no ID3v2 tag at all
    char expectedVersion;
  };
  for (const Case& c : {Case{"3", '\x03'}, Case{"4", '\x04'}, Case{"0", '\x04'}}) {
    SCOPED_TRACE(c.ffmpegVersion);
    TempDir dir;
    audiofixtures::WriteWav(dir / "source.wav", audiofixtures::Sine(440, 0.5, Rate, Rate), Rate, 1, 16);
    const std::filesystem::path file = dir / "track.mp3";
    audiofixtures::Encode(dir / "source.wav", file,
                          std::string("-c:a libmp3lame -id3v2_version ") + c.ffmpegVersion);
    // This checks that the encoder wrote an ID3 header exactly when a version other than "0" was
    // asked for.
    ASSERT_EQ(ReadBytes(file).starts_with("ID3"), c.ffmpegVersion[0] != '0');
    ASSERT_TRUE(WritePlayStatistics(file.string(), 1, "2026-01-01").Succeeded);
    const std::string bytes = ReadBytes(file);
    ASSERT_GT(bytes.size(), 200u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("ID3") + c.expectedVersion);
    EXPECT_NE(bytes.substr(bytes.size() - 128, 3), "TAG");
    EXPECT_NE(bytes.find("TXXX"), std::string::npos);
    TPlaylistEntry entry;
    ASSERT_TRUE(ReadTrackTags(file.string(), entry).Succeeded);
    EXPECT_EQ(entry.PlayCount, 1);
  }
}

// Each refusal has an exact reason: bytes TagLib cannot read as audio, a missing path, a FIFO, and
// a negative count.
TEST(PlayStatisticsWriter, RefusesWhatItCannotRewriteAndLeavesTheFileAsItWas) {
  TempDir dir;
  WriteBytes(dir / "text.mp3", std::string(5000, 'x'));
  ASSERT_EQ(::mkfifo((dir / "fifo.ogg").c_str(), 0600), 0);
  struct Case {
    const char* name;
    int32_t count;
    const char* reason;
  };
  const Case cases[] = {
      {"text.mp3", 1, "not an audio file with a format TagLib reads"},
      {"missing.flac", 1, "no such file"},
      {"fifo.ogg", 1, "not a regular file (a FIFO)"},
      {"text.mp3", -1, "negative play count"},
  };
  for (const Case& c : cases) {
    const TTagResult result = WritePlayStatistics((dir / c.name).string(), c.count, "2026-01-01");
    EXPECT_FALSE(result.Succeeded) << c.name;
    EXPECT_EQ(result.Reason, c.reason) << c.name;
  }
  // The text file was targeted twice, once by the unreadable-format case and once by the
  // negative-count case, and neither attempt may change a byte.
  EXPECT_EQ(ReadBytes(dir / "text.mp3"), std::string(5000, 'x'));
}

TEST(PlayStatisticsWriter, AReplacementThatCannotBeWrittenLeavesTheOldFile) {
  TempDir dir;
  const std::filesystem::path file = MakeFile(dir, kFormats[1]);
  const std::string original = ReadBytes(file);
  // A file-size limit below the track's size makes writing the replacement fail (EFBIG), as a
  // full disk would, also for root.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // With SIGXFSZ ignored, going past the size limit makes the write fail with EFBIG instead of
  // ending the test process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Half the track's size lets the write start and then fail partway through.
  small.rlim_cur = original.size() / 2;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const TTagResult result = WritePlayStatistics(file.string(), 3, "2026-01-01");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  // The limit and the signal handler are restored before these checks, so a failing check cannot
  // leave them in force for later tests.
  EXPECT_FALSE(result.Succeeded);
  EXPECT_EQ(result.Reason, "cannot write the file: File too large");
  EXPECT_EQ(ReadBytes(file), original);
  const std::vector<std::filesystem::path> left(std::filesystem::directory_iterator(dir.path()), {});
  EXPECT_EQ(left.size(), 2u) << "no temporary file left beside the track";
}

// Where the Ogg page starting at byte `at` ends.
size_t OggPageEnd(const std::string& bytes, size_t at) {
  // An Ogg page header is 27 bytes, and its byte 26 holds the number of lacing values that follow
  // it; those values add up to the body length. For example, lacing values 255, 255 and 10 give a
  // body of 520 bytes, so the page ends at at + 27 + 3 + 520. Using bytes.at throws rather than
  // reading past the end.
  const size_t segments = static_cast<uint8_t>(bytes.at(at + 26));
  size_t body = 0;
  for (size_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(bytes.at(at + 27 + i));
  return at + 27 + segments + body;
}

// Damaged Ogg files (Opus and Vorbis) cost only their statistics: cut inside the page of the
// comment header (TagLib alone crashed on these), or with a byte of that page changed.
TEST(PlayStatisticsWriter, AnOggFileWithADamagedPageIsRefusedAndLeftAsItWas) {
  // The first page, at byte 0, holds the identification header. Its end is where the comment page
  // begins, and `apply` is given the end of that comment page.
  struct Damage {
    const char* what;
    std::string (*apply)(const std::string& bytes, size_t commentPageEnd);
    const char* reason;
  };
  const Damage damages[] = {
      {"cut inside the comment page",
       [](const std::string& bytes, size_t pageEnd) { return bytes.substr(0, pageEnd - 6); },
       "it reaches past the end of the file"},
      {"a changed byte in the comment page",
       [](const std::string& bytes, size_t pageEnd) {
         std::string damaged = bytes;
         // Flipping one bit ten bytes before the end of the page changes its body, so the page's
         // CRC no longer matches.
         damaged[pageEnd - 10] = static_cast<char>(damaged[pageEnd - 10] ^ 0x40);
         return damaged;
       },
       "its checksum does not match"},
  };
  for (const Format& format : {kFormats[2], kFormats[3]}) {
    TempDir dir;
    const std::filesystem::path file = MakeFile(dir, format);
    const std::string intact = ReadBytes(file);
    // The capture pattern "OggS" at the computed offset confirms that the next page really starts
    // there.
    const size_t commentPage = OggPageEnd(intact, 0);
    ASSERT_EQ(intact.compare(commentPage, 4, "OggS"), 0);
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(format.extension) + ": " + damage.what);
      const std::string damaged = damage.apply(intact, OggPageEnd(intact, commentPage));
      WriteBytes(file, damaged);
      const TTagResult result = WritePlayStatistics(file.string(), 4, "2026-01-01");
      EXPECT_FALSE(result.Succeeded);
      // The reason gives the offset at which the comment page starts.
      EXPECT_EQ(result.Reason, "damaged Ogg page at byte " + std::to_string(commentPage) + ": " + damage.reason);
      EXPECT_EQ(ReadBytes(file), damaged);
    }
    // With the intact bytes written back, the same write has to succeed, which shows that both
    // refusals came from the damage.
    WriteBytes(file, intact);
    EXPECT_TRUE(WritePlayStatistics(file.string(), 4, "2026-01-01").Succeeded) << format.extension;
  }
}

}  // namespace
