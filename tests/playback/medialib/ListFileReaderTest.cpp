/*
 * Tests ReadListFile, which reads an M3U or M3U8 play list and appends one TPlaylistEntry per item
 * line to the caller's vector. It returns the number of entries it added, or -1 on failure, in
 * which case the vector is left as it was. A list can come from a file, or from text when the
 * third argument is true. Relative paths are resolved against the list's folder and backslashes
 * become '/'. File URLs become local paths, while other URLs and special lines are kept as
 * written. An #EXTINF line gives its duration, artist and title to the next item only.
 */
#include "playback/medialib/ListFileReader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "AudioFixtures.h"

using audiofixtures::TempDir;
using audiofixtures::WriteBytes;

namespace {

// Each test gets its own TempDir. Read puts lists one level down, in "lists", so that a "../"
// entry has a known parent to resolve to.
class ListFileReaderTest : public ::testing::Test {
 protected:
  // Reads a list file of these bytes, named name, in the folder "lists" of the test folder.
  std::vector<TPlaylistEntry> Read(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(dir / "lists");
    WriteBytes(dir / "lists" / name, bytes);
    std::vector<TPlaylistEntry> entries;
    const int32_t count = ReadListFile((dir / "lists" / name).string(), entries);
    // The count returned must equal the number of entries added; here `entries` starts empty, so
    // that is its whole size.
    EXPECT_EQ(count, static_cast<int32_t>(entries.size()));
    return entries;
  }
  std::string Lists() const { return (dir / "lists").string(); }

  TempDir dir;
};

// Both \r\n and \n end a line, and the last line needs no newline. "../" and "./" are folded away.
// A root-relative "\root\i.mp3" becomes "/root/i.mp3", but a drive-letter path is kept byte for
// byte. URL schemes are recognised in any case. "pause" and "dtmf=" lines pass through unchanged.
// File URLs are percent-decoded whether their host is empty or localhost. Spaces around a name are
// trimmed.
TEST_F(ListFileReaderTest, ResolvesRelativePathsAgainstTheListsFolderAndKeepsOtherItemsAsWritten) {
  const std::vector<TPlaylistEntry> entries = Read("mix.m3u8",
                                                   "a.mp3\r\n"
                                                   "sub\\b.mp3\r\n"
                                                   "../up/c.flac\r\n"
                                                   "./d.ogg\n"
                                                   "/abs/e.wav\n"
                                                   "http://radio.example:8000/live\n"
                                                   "HTTPS://secure.example/x.mp3\n"
                                                   "ftp://files.example/f.mp3\n"
                                                   "mms://media.example/g\n"
                                                   "pause #30\n"
                                                   "Pause 2\n"
                                                   "dtmf=123#\n"
                                                   "C:\\Music\\h.mp3\n"
                                                   "\\root\\i.mp3\n"
                                                   "file:///music/with%20blank.mp3\n"
                                                   "file://localhost/music/j.mp3\n"
                                                   "  spaced name.mp3  \n");
  const std::string lists = Lists();
  const std::string parent = dir.path().string();
  const std::vector<std::string> expected = {lists + "/a.mp3",
                                             lists + "/sub/b.mp3",
                                             parent + "/up/c.flac",
                                             lists + "/d.ogg",
                                             "/abs/e.wav",
                                             "http://radio.example:8000/live",
                                             "HTTPS://secure.example/x.mp3",
                                             "ftp://files.example/f.mp3",
                                             "mms://media.example/g",
                                             "pause #30",
                                             "Pause 2",
                                             "dtmf=123#",
                                             "C:\\Music\\h.mp3",
                                             "/root/i.mp3",
                                             "/music/with blank.mp3",
                                             "/music/j.mp3",
                                             lists + "/spaced name.mp3"};
  ASSERT_EQ(entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(entries[i].Filename, expected[i]) << i;
}

// A line with a NUL byte is skipped, whether the NUL is raw or written as %00 in a file URL. A
// file URL naming another host, or ending right after its host, is skipped too. A host of
// "LocalHost" is accepted whatever its case.
TEST_F(ListFileReaderTest, LinesNamingNoFileOfThisMachineAreSkippedWithTheirInfo) {
  using namespace std::string_literals;
  const std::vector<TPlaylistEntry> entries = Read("hostile.m3u",
                                                   "#EXTINF:10,Escaped NUL\n"
                                                   "file:///etc/passwd%00.mp3\n"
                                                   "/etc/passwd\0.mp3\n"s
                                                   "http://radio.example/a\0b\n"s
                                                   "file://otherhost/music/x.mp3\n"
                                                   "file://otherhost\n"
                                                   "file://LocalHost/music/k.mp3\n"
                                                   "kept.mp3\n");
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].Filename, "/music/k.mp3");
  // The #EXTINF at the top preceded the first skipped line; it is dropped along with that line and
  // does not carry over to the next kept item.
  EXPECT_EQ(entries[0].Title, "");  // the info of a skipped line goes with it
  EXPECT_EQ(entries[1].Filename, Lists() + "/kept.mp3");
}

// "#EXTINF:seconds,text" gives the duration in ms, so 215 becomes 215000 and 12.5 becomes 12500.
// The text is split at its first " - ", which is why "The Title - Live" keeps its second
// separator; with no " - " the whole text is the title. A duration of -1, an unreadable one, or
// one too large gives 0, but the title is still kept. Attributes before the comma are skipped even
// when a quoted value contains a comma. "#EXTINF:abc", which has no comma, gives no info.
// Comments, blank lines and #EXTM3U produce no entries.
TEST_F(ListFileReaderTest, ExtendedInfoFillsTheNextItemOnly) {
  const std::vector<TPlaylistEntry> entries = Read("info.m3u8",
                                                   "#EXTM3U\r\n"
                                                   "#EXTINF:215,The Artist - The Title - Live\r\n"
                                                   "# a comment line\r\n"
                                                   "\r\n"
                                                   "one.mp3\r\n"
                                                   "two.mp3\r\n"
                                                   "#EXTINF:-1,Only A Title\r\n"
                                                   "http://radio.example/live\r\n"
                                                   "#EXTINF:12.5 tvg-name=\"a, b\",Artist2 - Title2\r\n"
                                                   "three.mp3\r\n"
                                                   "#EXTINF:abc\r\n"
                                                   "four.mp3\r\n"
                                                   "#EXTINF:99999999999,Too long\r\n"
                                                   "five.mp3");
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0].Duration, 215000);
  EXPECT_EQ(entries[0].Artist, "The Artist");
  EXPECT_EQ(entries[0].Title, "The Title - Live");
  EXPECT_EQ(entries[1].Duration, 0);
  EXPECT_EQ(entries[1].Artist, "");
  EXPECT_EQ(entries[1].Title, "");
  EXPECT_EQ(entries[2].Duration, 0);
  EXPECT_EQ(entries[2].Artist, "");
  EXPECT_EQ(entries[2].Title, "Only A Title");
  EXPECT_EQ(entries[3].Duration, 12500);
  EXPECT_EQ(entries[3].Artist, "Artist2");
  EXPECT_EQ(entries[3].Title, "Title2");
  EXPECT_EQ(entries[4].Duration, 0);
  EXPECT_EQ(entries[4].Title, "");
  EXPECT_EQ(entries[5].Duration, 0);
  EXPECT_EQ(entries[5].Title, "Too long");
  EXPECT_EQ(entries[5].Filename, Lists() + "/five.mp3");
}

// Every name is expected back as UTF-8. A file with a byte-order mark is decoded by that mark,
// whatever its extension. Without a mark, valid UTF-8 is taken as UTF-8 even in a .m3u file. Only
// the .m3u extension, in any case, falls back to Windows-1252; in an .m3u8 file invalid bytes are
// replaced instead.
TEST_F(ListFileReaderTest, DecodesUtf8Utf16AndFallsBackToWindows1252ForM3u) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // The UTF-16 cases give their lengths (22 and 20 bytes) explicitly, because their embedded NUL
  // bytes would otherwise end the string literal early.
  const Case cases[] = {
      {"utf8.m3u8", "\xEF\xBB\xBF" "K\xC3\xA4se.mp3\n", "K\xC3\xA4se.mp3"},
      {"utf8.m3u", "\xEF\xBB\xBF" "K\xC3\xA4se.mp3\n", "K\xC3\xA4se.mp3"},
      {"nobom.m3u", "K\xC3\xA4se.mp3\n", "K\xC3\xA4se.mp3"},
      {"ansi.m3u", "K\xE4se \x80.mp3\n", "K\xC3\xA4se \xE2\x82\xAC.mp3"},
      {"ANSI.M3U", "K\xE4se.mp3\n", "K\xC3\xA4se.mp3"},
      {"broken.m3u8", "K\xE4se.mp3\n", "K\xEF\xBF\xBDse.mp3"},
      {"utf16le.m3u", std::string("\xFF\xFEK\0\xE4\0s\0e\0.\0m\0p\0" "3\0\r\0\n\0", 22), "K\xC3\xA4se.mp3"},
      {"utf16be.m3u8", std::string("\xFE\xFF\0K\0\xE4\0s\0e\0.\0m\0p\0" "3\0\n", 20), "K\xC3\xA4se.mp3"},
  };
  for (const Case& c : cases) {
    const std::vector<TPlaylistEntry> entries = Read(c.name, c.bytes);
    ASSERT_EQ(entries.size(), 1u) << c.name;
    EXPECT_EQ(entries[0].Filename, Lists() + "/" + c.expected) << c.name;
  }
}

// A missing file, a directory, a FIFO, and a list with one line more than kMaxListFileEntries all
// give -1. The pre-filled entry shows that nothing is appended on failure, not even the lines read
// before the limit was passed.
TEST_F(ListFileReaderTest, AnUnreadableListGivesMinusOneAndLeavesTheEntriesAlone) {
  std::filesystem::create_directories(dir / "folder.m3u8");
  ASSERT_EQ(::mkfifo((dir / "fifo.m3u8").c_str(), 0600), 0);
  std::vector<TPlaylistEntry> entries(1);
  entries[0].Filename = "kept";
  std::string tooMany;
  // Using <= makes the loop write kMaxListFileEntries + 1 lines.
  for (size_t i = 0; i <= kMaxListFileEntries; ++i) tooMany += "a\n";
  WriteBytes(dir / "too many.m3u8", tooMany);
  for (const std::string name : {"missing.m3u8", "folder.m3u8", "fifo.m3u8", "too many.m3u8"}) {
    EXPECT_EQ(ReadListFile((dir / name).string(), entries), -1) << name;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].Filename, "kept");
  }
}

// Entries already in the vector are kept and not counted. A list with only a header and a blank
// line gives 0, not -1.
TEST_F(ListFileReaderTest, AppendsToTheGivenEntriesAndCountsOnlyTheNewOnes) {
  WriteBytes(dir / "two.m3u", "a.mp3\nb.mp3\n");
  WriteBytes(dir / "empty.m3u", "#EXTM3U\n\n");
  std::vector<TPlaylistEntry> entries(1);
  EXPECT_EQ(ReadListFile((dir / "two.m3u").string(), entries), 2);
  EXPECT_EQ(ReadListFile((dir / "empty.m3u").string(), entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  // two.m3u sits directly in dir, so its relative names resolve against dir itself rather than
  // "lists".
  EXPECT_EQ(entries[2].Filename, (dir / "b.mp3").string());
}

// A list given as its text: the same lines, relative paths left relative (there is no folder),
// and the entry limit still holds.
TEST_F(ListFileReaderTest, ReadsAListGivenAsTextByTheSameRules) {
  // In text mode backslashes are still turned into '/', and #EXTINF still fills the next item, but
  // "sub/a.mp3" stays relative.
  std::vector<TPlaylistEntry> entries;
  EXPECT_EQ(ReadListFile("#EXTM3U\r\n#EXTINF:12,Band - Song\r\nsub\\a.mp3\n/abs/b.wav\nhttp://radio.example/live\n",
                         entries, true),
            3);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Filename, "sub/a.mp3");
  EXPECT_EQ(entries[0].Title, "Song");
  EXPECT_EQ(entries[0].Duration, 12000);
  EXPECT_EQ(entries[1].Filename, "/abs/b.wav");
  EXPECT_EQ(entries[2].Filename, "http://radio.example/live");

  // The entry limit holds for text too, and the failed read leaves the three earlier entries
  // untouched.
  std::string tooMany;
  for (size_t i = 0; i <= kMaxListFileEntries; ++i) tooMany += "a\n";
  EXPECT_EQ(ReadListFile(tooMany, entries, true), -1);
  EXPECT_EQ(entries.size(), 3u);
}

}  // namespace
