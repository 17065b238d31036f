/*
 * Derives a SHOUTcast artwork address from a stream address by plain text edits, and downloads it
 * through the HTTP client with a byte limit, a required length and an overall time-out.
 */
#include "netstream/Artwork.h"

#include <cctype>

#include "netstream/HttpClient.h"

namespace {

std::string Lower(const std::string& text) {
  std::string lower = text;
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::string ArtworkAddress(const std::string& streamUrl) {
  std::string address = streamUrl.substr(0, streamUrl.find(" #"));
  // Lower keeps the length, so the index found in the lowered copy also fits the original text.
  const size_t playlist = Lower(address).find("listen.pls");
  if (playlist != std::string::npos) {
    return address.replace(playlist, std::string("listen.pls").size(), "playingart");
  }
  if (address.empty()) return "";
  const char last = address.back();
  const bool endsWithSlash = last == '/' || last == '\\';
  if (!endsWithSlash && !std::isdigit(static_cast<unsigned char>(last))) return "";
  // Example: an address ending in 8000 becomes one ending in 8000/playingart?sid=1.
  if (!endsWithSlash) address += '/';
  return address + "playingart?sid=1";
}

bool FetchArtwork(const std::string& address, std::vector<uint8_t>& picture, THTTPCancel* cancel) {
  try {
    std::unique_ptr<THTTPClient> client = CreateHTTPClient();
    THTTPEventClass::AttachLimit(*client, kArtworkLimitBytes);
    THTTPEventClass::AttachLengthRequired(*client);
    client->SetTotalTimeout(kArtworkTotalTimeoutMs);
    client->SetCancel(cancel);
    const std::string body = client->Get(address);
    // Assigned only after Get has returned, so a failed download leaves picture as it was.
    picture.assign(body.begin(), body.end());
    return true;
  } catch (const EHTTPClientError&) {
    return false;
  }
}
