/*
 * Turns a .pls or .m3u playlist address into the address of its first stream. Resolve fetches the
 * playlist body with one blocking curl request under the download settings. FirstEntry then picks
 * the entry and makes it absolute against the playlist's own URL. IsPlaylistAddress and
 * IsPlaylistMediaType judge by path suffix or by media type whether an address needs resolving.
 */
#include "audiolib/net/PlaylistResolver.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <optional>
#include <string>

#include "audiolib/base/ErrorState.h"
#include "audiolib/net/HttpDownload.h"

namespace audiolib {

namespace {

constexpr size_t kMaxPlaylistBytes = 64 * 1024;

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

std::string Absolute(std::string_view entry, std::string_view baseUrl) {
  // An entry with a scheme is already absolute; for any other entry, the base URL's query and
  // fragment are dropped before joining.
  if (entry.find("://") != std::string_view::npos) return std::string(entry);
  const size_t query = baseUrl.find_first_of("?#");
  const std::string_view path = baseUrl.substr(0, query);
  if (!entry.empty() && entry.front() == '/') {
    const size_t scheme = path.find("://");
    const size_t hostEnd = path.find('/', scheme == std::string_view::npos ? 0 : scheme + 3);
    return std::string(path.substr(0, hostEnd)) + std::string(entry);
  }
  return std::string(path.substr(0, path.rfind('/') + 1)) + std::string(entry);
}

// N of a "FileN=" key of a .pls (key in any case); nothing for any other line, such as an .m3u
// entry whose name starts with "file".
std::optional<int> PlsFileNumber(std::string_view line) {
  if (line.size() < 4 || Lower(line.substr(0, 4)) != "file") return std::nullopt;
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  int number = 0;
  // The number must fill all the text between "file" and "=", so "File1=" gives 1 but "Files=" and
  // "File=" give nothing.
  const auto [end, error] = std::from_chars(line.data() + 4, line.data() + equals, number);
  if (error != std::errc() || end != line.data() + equals) return std::nullopt;
  return number;
}

size_t Collect(char* data, size_t size, size_t count, void* body) {
  auto* text = static_cast<std::string*>(body);
  // Returning less than was given makes curl fail the transfer, so a body over 64 KiB fails to
  // resolve.
  if (text->size() + size * count > kMaxPlaylistBytes) return 0;
  text->append(data, size * count);
  return size * count;
}

}  // namespace

bool PlaylistResolver::IsPlaylistAddress(std::string_view url) {
  // The query and fragment are ignored and the suffix matches in any case, so ".../LIST.PLS?x=1"
  // counts.
  const std::string path = Lower(url.substr(0, url.find_first_of("?#")));
  return EndsWith(path, ".pls") || EndsWith(path, ".m3u") || EndsWith(path, ".m3u8");
}

bool PlaylistResolver::IsPlaylistMediaType(std::string_view mediaType) {
  static constexpr std::string_view kTypes[] = {
      "audio/x-scpls", "audio/scpls", "audio/x-mpegurl", "audio/mpegurl",
      "application/pls+xml", "application/x-mpegurl", "application/vnd.apple.mpegurl"};
  // The media type must match exactly, in lower case and with no parameters.
  return std::find(std::begin(kTypes), std::end(kTypes), mediaType) != std::end(kTypes);
}

std::string PlaylistResolver::FirstEntry(std::string_view text, std::string_view baseUrl) {
  std::string_view firstLine;
  std::string_view bestFile;
  int bestNumber = INT_MAX;
  bool pls = false;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty()) continue;
    // A NUL byte would cut the address short where it is opened.
    if (line.find('\0') != std::string_view::npos) continue;
    if (Lower(line) == "[playlist]") pls = true;
    if (const std::optional<int> number = PlsFileNumber(line)) {
      // The lowest-numbered FileN wins wherever it stands, so File2 written before File1 still
      // yields File1's address.
      if (*number < bestNumber) {
        bestNumber = *number;
        bestFile = Trim(line.substr(line.find('=') + 1));
      }
      continue;
    }
    // The .m3u fallback is the first line that is not a comment, a section header or a key=value
    // line.
    if (firstLine.empty() && line.front() != '#' && line.front() != '[' &&
        line.find('=') == std::string_view::npos) {
      firstLine = line;
    }
  }
  // Once the text is known to be a .pls, or has any FileN key, only FileN entries count.
  const std::string_view entry = pls || !bestFile.empty() ? bestFile : firstLine;
  return entry.empty() ? std::string() : Absolute(entry, baseUrl);
}

std::string PlaylistResolver::Resolve(const DownloadSettings& settings) {
  HttpDownload::InitCurl();
  CURL* easy = curl_easy_init();
  if (!easy) throw AudioError(BASS_ERROR_MEM);
  std::string body;
  HttpDownload::ApplyRequestOptions(easy, settings);
  // With FAILONERROR, an HTTP error status fails the request instead of being parsed as a
  // playlist.
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  // Here the connect timeout limits the whole fetch, not just the connection.
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(settings.connectTimeoutMs));
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Collect);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  if (result == CURLE_OPERATION_TIMEDOUT) throw AudioError(BASS_ERROR_TIMEOUT);
  if (result == CURLE_SSL_CONNECT_ERROR || result == CURLE_PEER_FAILED_VERIFICATION) {
    throw AudioError(BASS_ERROR_SSL);
  }
  if (result != CURLE_OK) throw AudioError(BASS_ERROR_FILEOPEN);
  std::string entry = FirstEntry(body, settings.url);
  if (entry.empty()) throw AudioError(BASS_ERROR_FILEOPEN);
  return entry;
}

}  // namespace audiolib
