/*
 * Reads M3U-style play lists into TPlaylistEntry values. ReadListFile gets the bytes, from a
 * size-capped file read or from the argument itself for direct input, and DecodedText turns them
 * into UTF-8. ReadListText then walks the trimmed lines twice: once to count item lines against
 * kMaxListFileEntries, and once to build the entries. "#EXTINF:" lines fill a pending entry that
 * the next item line completes. ResolvedName decides whether that item line is kept as written,
 * turned from a file address into a local path, joined to the list folder, or skipped.
 */
#include "playback/medialib/ListFileReader.h"

#include <array>
#include <cctype>
#include <climits>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/LocalFile.h"
#include "platform/TextCodec.h"
#include "settings/format/TextCase.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kExtInf = "#EXTINF:";
constexpr std::array<std::string_view, 5> kPseudoPrefixes = {"dtmf=", "tts=", "saytime=", "teaser=", "container="};

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(text.substr(0, prefix.size()), prefix);
}

bool EndsWithText(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && SameText(text.substr(text.size() - suffix.size()), suffix);
}

// CR is among the trimmed characters, so a line ending in CR LF loses its CR here; a line of only
// blanks gives an empty view, which ForEachLine skips.
std::string_view Trimmed(std::string_view line) {
  const size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

// Text after a UTF-16 byte-order mark (FF FE little-endian, FE FF big-endian); an odd last byte
// is dropped.
std::string Utf16Text(std::string_view bytes, bool bigEndian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    // Each unit is two bytes, with the high byte first when bigEndian is set. In little-endian
    // order the bytes "41 00" give high 0x00 and low 0x41, so the unit is 0x0041.
    const auto high = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
    const auto low = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
    units[i] = static_cast<char16_t>(high << 8 | low);
  }
  return Utf16ToUtf8(units);
}

std::string DecodedText(std::string bytes, bool alwaysUtf8) {
  // The UTF-16 marks are tested before the validity test because ASCII in UTF-16 passes as UTF-8
  // full of NUL bytes.
  if (bytes.starts_with("\xFF\xFE")) return Utf16Text(std::string_view(bytes).substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return Utf16Text(std::string_view(bytes).substr(2), true);
  if (bytes.starts_with(kUtf8Bom)) bytes.erase(0, kUtf8Bom.size());
  if (IsValidUtf8(bytes)) return bytes;
  // With alwaysUtf8 (".m3u8" files and direct input), ill-formed text goes through the UTF-16
  // conversions instead of falling back to Windows-1252.
  if (alwaysUtf8) return Utf16ToUtf8(Utf8ToUtf16(bytes));
  return Windows1252ToUtf8(bytes);
}

// "scheme://" with a scheme of letters, digits, '+', '-' or '.' starting with a letter.
bool HasUrlScheme(std::string_view line) {
  const size_t colon = line.find("://");
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(line[0]))) return false;
  for (char c : line.substr(0, colon)) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

bool IsWindowsDrivePath(std::string_view line) {
  return line.size() >= 3 && std::isalpha(static_cast<unsigned char>(line[0])) && line[1] == ':' &&
         (line[2] == '\\' || line[2] == '/');
}

bool KeptAsWritten(std::string_view line) {
  // A file address also has a URL scheme, so it is excluded first; otherwise it would be kept as
  // written instead of becoming a path.
  if (StartsWithText(line, "file://")) return false;
  if (HasUrlScheme(line) || StartsWithText(line, "pause ") || IsWindowsDrivePath(line)) return true;
  for (std::string_view prefix : kPseudoPrefixes) {
    if (StartsWithText(line, prefix)) return true;
  }
  return false;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "file:///a%20b" and "file://localhost/a%20b" -> "/a b"; a malformed escape stays as written.
// Nothing for an address of another host (no file of this machine) or one without a path.
std::optional<std::string> LocalPathOfFileUrl(std::string_view url) {
  url.remove_prefix(std::string_view("file://").size());
  const size_t pathStart = url.find('/');
  if (pathStart == std::string_view::npos) return std::nullopt;
  const std::string_view host = url.substr(0, pathStart);
  if (!host.empty() && !SameText(host, "localhost")) return std::nullopt;
  url.remove_prefix(pathStart);
  std::string path;
  for (size_t i = 0; i < url.size(); ++i) {
    // Both digits must be hex and inside the text: "%20" becomes 2*16+0 = 32, a blank, and i skips
    // the two digits, while "%2" at the end or "%zz" is copied byte by byte.
    if (url[i] == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 && HexValue(url[i + 2]) >= 0) {
      path += static_cast<char>(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2]));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

// The entry's file name; nothing when the line names nothing that may be opened: a NUL byte,
// written or escaped, would cut the name short where the file is opened ("/etc/passwd%00.mp3").
std::optional<std::string> ResolvedName(std::string_view line, const std::filesystem::path& listFolder) {
  if (line.find('\0') != std::string_view::npos) return std::nullopt;
  if (KeptAsWritten(line)) return std::string(line);
  std::string path;
  if (StartsWithText(line, "file://")) {
    std::optional<std::string> local = LocalPathOfFileUrl(line);
    if (!local || local->find('\0') != std::string::npos) return std::nullopt;
    path = std::move(*local);
  } else {
    path = line;
  }
  // Backslashes are replaced only here, after drive paths were kept as written, so "C:\x" keeps
  // its backslashes while "sub\a.mp3" becomes "sub/a.mp3".
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  if (path.starts_with('/')) return path;
  // With an empty listFolder (direct input) the join yields the path itself, which stays relative;
  // "music/../a.mp3" under "/lists" becomes "/lists/a.mp3".
  return (listFolder / path).lexically_normal().string();
}

// Length in ms of "#EXTINF:" text such as "123", "-1", "12.5 tvg-id=\"x\""; 0 when unknown.
int32_t ExtInfDurationMs(std::string_view lengthText) {
  double seconds = 0;
  // from_chars stops at the first character that is not part of the number, so "12.5 tvg-id=..."
  // parses as 12.5; a leading '+' or text fails and gives 0.
  const auto [end, error] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), seconds);
  (void)end;
  // !(seconds > 0) also rejects NaN, and the upper bound keeps the cast from overflowing; 12.5
  // gives lround(12500.0) = 12500 ms.
  if (error != std::errc() || !(seconds > 0) || seconds * 1000 > INT32_MAX) return 0;
  return static_cast<int32_t>(std::lround(seconds * 1000));
}

// The first comma outside double quotes, which ends the length and its attributes.
size_t InfoComma(std::string_view info) {
  bool quoted = false;
  for (size_t i = 0; i < info.size(); ++i) {
    // In `10 tvg-name="a,b",Song` the comma inside the quotes is passed over, and the one before
    // "Song" ends the length part.
    if (info[i] == '"') quoted = !quoted;
    if (info[i] == ',' && !quoted) return i;
  }
  return std::string_view::npos;
}

void ApplyExtInf(std::string_view info, TPlaylistEntry& entry) {
  const size_t comma = InfoComma(info);
  // With no comma, substr(0, npos) is the whole text, so only Duration is set and Title and Artist
  // keep what they had.
  entry.Duration = ExtInfDurationMs(Trimmed(info.substr(0, comma)));
  if (comma == std::string_view::npos) return;
  const std::string_view text = Trimmed(info.substr(comma + 1));
  // Only the first " - " splits: "A - B - C" gives Artist "A" and Title "B - C".
  const size_t dash = text.find(" - ");
  if (dash == std::string_view::npos) {
    entry.Title = text;
  } else {
    entry.Artist = Trimmed(text.substr(0, dash));
    entry.Title = Trimmed(text.substr(dash + 3));
  }
}

// Calls lineAction for every non-empty line, trimmed.
template <class TLineAction>
void ForEachLine(std::string_view text, TLineAction lineAction) {
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trimmed(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty()) lineAction(line);
  }
}

size_t ItemLineCount(std::string_view text) {
  size_t count = 0;
  // Item lines counted here include ones ResolvedName later skips, so the limit and the
  // reservation can exceed what is appended.
  ForEachLine(text, [&count](std::string_view line) { count += line.starts_with('#') ? 0 : 1; });
  return count;
}

}  // namespace

namespace {

// The entries of a list's text; relative paths are joined to listFolder (none: kept relative).
int32_t ReadListText(const std::string& text, const std::filesystem::path& listFolder,
                     std::vector<TPlaylistEntry>& entries) {
  const size_t itemCount = ItemLineCount(text);
  // The limit is checked before anything is appended, which leaves entries unchanged on -1.
  if (itemCount > kMaxListFileEntries) return -1;
  const size_t countBefore = entries.size();
  entries.reserve(countBefore + itemCount);  // entries are large: no regrowth copies
  TPlaylistEntry pending;
  ForEachLine(text, [&](std::string_view line) {
    if (line.starts_with('#')) {
      // Several "#EXTINF:" lines before one item combine in pending, a later one overwriting
      // Duration and any Title or Artist it carries.
      if (StartsWithText(line, kExtInf)) ApplyExtInf(line.substr(kExtInf.size()), pending);
      return;
    }
    std::optional<std::string> name = ResolvedName(line, listFolder);
    if (name) {
      pending.Filename = std::move(*name);
      entries.push_back(std::move(pending));
    }
    // pending is reset after every item line, kept or skipped, so the info of a skipped item never
    // reaches the next one.
    pending = TPlaylistEntry();
  });
  return static_cast<int32_t>(entries.size() - countBefore);
}

}  // namespace

int32_t ReadListFile(const std::string& listFileName, std::vector<TPlaylistEntry>& entries, bool directInput) {
  if (directInput) {
    // The limit applies to the raw text before decoding; the empty folder means relative names
    // stay relative.
    if (listFileName.size() > kMaxListFileBytes) return -1;
    return ReadListText(DecodedText(listFileName, true), {}, entries);
  }
  TFileContents contents = ReadRegularFile(listFileName, kMaxListFileBytes);
  if (!contents.problem.empty()) return -1;
  const std::string text = DecodedText(std::move(contents.bytes), EndsWithText(listFileName, ".m3u8"));
  return ReadListText(text, std::filesystem::path(listFileName).parent_path(), entries);
}
