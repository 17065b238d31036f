/*
 * Tests PlaylistResolver's static helpers. FirstEntry takes the first entry of .pls or .m3u text
 * and makes it absolute against the playlist's address. IsPlaylistAddress and IsPlaylistMediaType
 * recognise playlists by path extension or by media type.
 */
#include "audiolib/net/PlaylistResolver.h"

#include <gtest/gtest.h>

using audiolib::PlaylistResolver;

namespace {

// In .pls text the lowest-numbered FileN wins whatever its position, and the header's case and
// CRLF endings do not matter. In .m3u text, comment and blank lines are skipped. Relative entries
// resolve against the base's directory without its query, and rooted paths keep the scheme, host
// and port. With no entry the result is empty.
TEST(PlaylistResolverTest, TheFirstEntryOfAPlsOrM3uTextIsMadeAbsolute) {
  const std::string base = "http://host:8000/lists/radio.pls?x=1";
  const struct {
    const char* text;
    const char* entry;
  } cases[] = {
      {"[playlist]\nNumberOfEntries=2\nFile2=http://b/2\nFile1=http://a/1\nTitle1=A\n", "http://a/1"},
      {"[Playlist]\r\nFile3=http://c/3\r\nFile2=http://b/2\r\n", "http://b/2"},
      {"#EXTM3U\n#EXTINF:-1,Radio\n\nhttp://stream/live\nhttp://stream/backup\n", "http://stream/live"},
      {"live.mp3\n", "http://host:8000/lists/live.mp3"},
      {"/root/live.mp3\n", "http://host:8000/root/live.mp3"},
      {"#EXTM3U\n# nothing here\n", ""},
      {"[playlist]\nNumberOfEntries=0\n", ""},
      // .m3u entries whose names only start like a .pls key
      {"#EXTM3U\nfilelist.mp3\n", "http://host:8000/lists/filelist.mp3"},
      {"File1.mp3\nhttp://stream/live\n", "http://host:8000/lists/File1.mp3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlaylistResolver::FirstEntry(c.text, base), c.entry) << c.text;
  }
}

TEST(PlaylistResolverTest, EntriesWithANulByteAreNotTaken) {
  using namespace std::string_literals;
  const std::string base = "http://host:8000/radio.m3u";
  // The s literal keeps the NUL inside the std::string. The entry holding it is passed over, and
  // the next entry is returned.
  EXPECT_EQ(PlaylistResolver::FirstEntry("http://evil/\0x\nhttp://stream/live\n"s, base), "http://stream/live");
  EXPECT_EQ(PlaylistResolver::FirstEntry("[playlist]\nFile1=http://evil/\0x\nFile2=http://b/2\n"s, base), "http://b/2");
}

TEST(PlaylistResolverTest, PlaylistsAreKnownByTheirPathOrTheirMediaType) {
  // The extension is matched without regard to case and only in the path. An extension in the
  // query, or "pls" without a dot, does not count.
  EXPECT_TRUE(PlaylistResolver::IsPlaylistAddress("http://h/listen.PLS"));
  EXPECT_TRUE(PlaylistResolver::IsPlaylistAddress("http://h/a.m3u?sid=1"));
  EXPECT_TRUE(PlaylistResolver::IsPlaylistAddress("https://h/a.m3u8"));
  EXPECT_FALSE(PlaylistResolver::IsPlaylistAddress("http://h/a.mp3?list=x.pls"));
  EXPECT_FALSE(PlaylistResolver::IsPlaylistAddress("http://h/pls"));
  EXPECT_TRUE(PlaylistResolver::IsPlaylistMediaType("audio/x-scpls"));
  EXPECT_TRUE(PlaylistResolver::IsPlaylistMediaType("audio/x-mpegurl"));
  EXPECT_FALSE(PlaylistResolver::IsPlaylistMediaType("audio/mpeg"));
}

}  // namespace
