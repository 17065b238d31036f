/*
 * Opens an HTTP or HTTPS address as a playable channel. Open follows playlist addresses or
 * playlist responses up to a fixed depth, then starts a download that writes into a byte ring and
 * collects tags. Once the response is in, Parts::OpenDecoder probes the format through an FFmpeg
 * I/O context reading that ring, resizes the ring for the bit rate and waits for the prebuffer.
 * The constructor starts the decoder's thread. Produce reads decoded audio from it and turns tag
 * counters into syncs. FilePosition reports the ring's byte counts shifted by the starting offset.
 */
#include "audiolib/streams/UrlStream.h"

#include <algorithm>
#include <cctype>

#include "audiolib/base/Config.h"
#include "audiolib/base/ErrorState.h"
#include "audiolib/net/AvioInput.h"
#include "audiolib/net/ByteRing.h"
#include "audiolib/net/HttpDownload.h"
#include "audiolib/net/PlaylistResolver.h"
#include "audiolib/net/StreamTags.h"
#include "audiolib/streams/UrlDecoder.h"

namespace audiolib {

namespace {

// Depth counts from 0, so at most two playlists are resolved; at depth 2 the address is opened as
// media even if it names a playlist.
constexpr int kMaxPlaylistDepth = 2;
// Room beyond the buffer's length for a block that arrives while it is just under it.
constexpr size_t kRingSlackBytes = 2 * 16384;
constexpr size_t kMinRingBytes = 4096;
constexpr size_t kMaxRingBytes = size_t{64} << 20;
constexpr uint64_t kAssumedBytesPerSecond = 16000;  // 128 kbit/s until the format says otherwise
constexpr int kHttpPartialContent = 206;

// A snapshot of the configuration taken once per Open, so a setting changed mid-open does not mix
// old and new values.
struct NetSettings {
  int connectTimeoutMs;
  int readTimeoutMs;
  DWORD bufferMs;
  DWORD prebufferPercent;
  bool followPlaylists;
  std::string userAgent;

  static NetSettings Current() {
    const Config& config = Config::Instance();
    return NetSettings{static_cast<int>(config.Get(BASS_CONFIG_NET_TIMEOUT)),
                       static_cast<int>(config.Get(BASS_CONFIG_NET_READTIMEOUT)),
                       config.Get(BASS_CONFIG_NET_BUFFER),
                       std::min<DWORD>(config.Get(BASS_CONFIG_NET_PREBUF), 100),
                       config.Get(BASS_CONFIG_NET_PLAYLIST) != 0,
                       config.Text(BASS_CONFIG_NET_AGENT)};
  }
};

// Example: 16000 bytes per second and 5000 ms give 80000 bytes; a buffer of 0 ms still gives the
// 4096-byte minimum.
size_t BufferBytes(uint64_t bytesPerSecond, DWORD bufferMs) {
  return std::clamp<size_t>(bytesPerSecond * bufferMs / 1000, kMinRingBytes, kMaxRingBytes);
}

// FFmpeg's demuxer for a response's media type; "" to probe.
std::string DemuxerFor(const std::string& mediaType) {
  if (mediaType == "audio/mpeg" || mediaType == "audio/mp3" || mediaType == "audio/mpeg3") {
    return "mp3";
  }
  if (mediaType == "application/ogg" || mediaType == "audio/ogg" || mediaType == "audio/vorbis" ||
      mediaType == "audio/opus" || mediaType == "audio/x-ogg") {
    return "ogg";
  }
  if (mediaType == "audio/aac" || mediaType == "audio/aacp" || mediaType == "audio/x-aac") {
    return "aac";
  }
  if (mediaType == "audio/flac" || mediaType == "audio/x-flac") return "flac";
  return {};
}

void RequireHttpAddress(const std::string& url) {
  std::string scheme = url.substr(0, url.find("://"));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (scheme.size() == url.size() || (scheme != "http" && scheme != "https")) {
    throw AudioError(BASS_ERROR_PROTOCOL);
  }
}

}  // namespace

// Members are destroyed in reverse order, so the decoder goes first and the ring last, after
// everything that reads or writes it.
struct UrlStream::Parts {
  // Declared so that what uses a part goes before it.
  std::unique_ptr<ByteRing> ring;
  std::unique_ptr<StreamTags> tags;
  std::unique_ptr<HttpDownload> download;
  std::unique_ptr<AvioInput> avio;
  std::unique_ptr<UrlDecoder> decoder;
  uint64_t offsetBytes = 0;  // the file position of the first byte received
  DWORD ctype = BASS_CTYPE_STREAM;

  // Stopping first halts both threads while every member they touch still exists.
  ~Parts() { Stop(); }

  // Ends both threads: no more data comes in, and a decoder waiting for some gives up.
  void Stop() {
    // The download stops writing first; aborting the ring then wakes any reader blocked on it, so
    // stopping the decoder does not hang on a wait.
    if (download) download->Stop();
    if (ring) ring->Abort();
    if (decoder) decoder->Stop();
  }

  void OpenDecoder(const NetSettings& settings, const std::string& mediaType, DWORD flags) {
    // The callback may fire while the decoder is still being probed and built; until then decoder
    // is null and the note is dropped.
    avio = std::make_unique<AvioInput>(*ring, [this](bool waiting) {
      if (decoder) decoder->NoteWaiting(waiting);
    });
    // Probing waits for data with the read time-out, or with the connect time-out when no read
    // time-out is set.
    avio->SetReadTimeoutMs(settings.readTimeoutMs > 0 ? settings.readTimeoutMs
                                                      : settings.connectTimeoutMs);
    std::unique_ptr<FileDecoder> fileDecoder;
    try {
      fileDecoder = std::make_unique<FileDecoder>(avio->context(), DemuxerFor(mediaType),
                                                  SampleFormat::TypeFromFlags(flags));
    } catch (const AudioError&) {
      // The format was not known when the data stopped: say why it stopped.
      if (avio->TimedOut()) throw AudioError(BASS_ERROR_TIMEOUT);
      // A download failure such as a refused or broken connection is reported in place of the
      // probe's own error.
      if (download->ErrorCode() != BASS_OK) throw AudioError(download->ErrorCode());
      throw;
    }
    avio->SetReadTimeoutMs(-1);  // from now on the download's read time-out ends a wait
    ctype = fileDecoder->ctype();
    // The bit rate is in bits per second: 128000 becomes 16000 bytes per second. Without one, the
    // assumed rate is kept.
    const uint64_t bytesPerSecond =
        fileDecoder->bitRate() > 0 ? static_cast<uint64_t>(fileDecoder->bitRate()) / 8
                                   : kAssumedBytesPerSecond;
    const size_t limitBytes = BufferBytes(bytesPerSecond, settings.bufferMs);
    ring->SetLimitBytes(limitBytes);
    // Example: a limit of 80000 bytes at 75 % waits for 60000 bytes, but never longer than the
    // connect time-out.
    ring->WaitForFill(limitBytes * settings.prebufferPercent / 100, settings.connectTimeoutMs);
    // A fifth of the rate, i.e. 200 ms: 8820 frames at 44100 Hz.
    const size_t bufferFrames = fileDecoder->format().rate / 5;
    decoder = std::make_unique<UrlDecoder>(std::move(fileDecoder), bufferFrames);
  }
};

std::shared_ptr<UrlStream> UrlStream::Open(const std::string& url, DWORD offset, DWORD flags,
                                           DOWNLOADPROC* proc, void* user, int device) {
  const NetSettings settings = NetSettings::Current();
  std::string address = url;
  // Each pass either resolves a playlist and loops with its entry, or opens the media and returns;
  // exceptions leave the loop.
  for (int depth = 0;; ++depth) {
    RequireHttpAddress(address);
    const DownloadSettings download{address, offset, settings.connectTimeoutMs,
                                    settings.readTimeoutMs, settings.userAgent,
                                    (flags & BASS_STREAM_STATUS) != 0};
    const bool mayFollow = settings.followPlaylists && depth < kMaxPlaylistDepth;
    if (mayFollow && PlaylistResolver::IsPlaylistAddress(address)) {
      address = PlaylistResolver::Resolve(download);
      continue;
    }
    auto parts = std::make_unique<Parts>();
    // The format is unknown yet, so the ring starts sized for the assumed rate; OpenDecoder
    // resizes it.
    parts->ring = std::make_unique<ByteRing>(
        BufferBytes(kAssumedBytesPerSecond, settings.bufferMs), kRingSlackBytes);
    parts->tags = std::make_unique<StreamTags>();
    parts->download = std::make_unique<HttpDownload>(download, *parts->ring, *parts->tags, proc, user);
    const DownloadResponse response = parts->download->WaitForResponse();
    if (response.errorCode != BASS_OK) throw AudioError(response.errorCode);
    if (mayFollow && PlaylistResolver::IsPlaylistMediaType(response.headers.MediaType())) {
      // The media download is stopped and dropped before the playlist is fetched again with a
      // request of its own.
      parts.reset();
      address = PlaylistResolver::Resolve(download);
      continue;
    }
    // The offset counts only when the server answered with a partial range; otherwise the data
    // starts at byte 0 and offsetBytes stays 0.
    if (offset > 0 && response.headers.StatusCode() == kHttpPartialContent) {
      parts->offsetBytes = offset;
    }
    parts->OpenDecoder(settings, response.headers.MediaType(), flags);
    return std::make_shared<UrlStream>(std::move(parts), flags, device);
  }
}

// Format and channel type come from the decoder Parts built, so OpenDecoder must have succeeded
// before this runs.
UrlStream::UrlStream(std::unique_ptr<Parts> parts, DWORD flags, int device)
    : Channel(parts->decoder->format(), flags, parts->ctype, device), parts_(std::move(parts)) {
  parts_->decoder->Start();
}

UrlStream::~UrlStream() = default;

// Stops both threads on free; the parts themselves live until the stream is destroyed.
void UrlStream::OnFreed() { parts_->Stop(); }

ReadResult UrlStream::Produce(void* buffer, size_t bytes) {
  bool ended = false;
  const size_t got = parts_->decoder->Read(buffer, bytes, ended);
  FireTagSyncs();
  return ReadResult{got, ended};
}

void UrlStream::FireTagSyncs() {
  // One sync per change, also when several came between two reads.
  const uint64_t metaChanges = parts_->tags->MetaChanges();
  // The seen counter catches up one step at a time: seen 3 and changes 5 fire two syncs.
  for (; metaChangesSeen_ < metaChanges; ++metaChangesSeen_) {
    syncs().FireEvent(handle(), BASS_SYNC_META);
  }
  // The first comment header opens the stream; each later one is a new logical stream.
  const uint64_t oggStreams = parts_->tags->OggStreams();
  for (; oggStreamsSeen_ < oggStreams; ++oggStreamsSeen_) {
    // Seen 0 fires nothing for the first header; every header after it fires one change sync.
    if (oggStreamsSeen_ > 0) syncs().FireEvent(handle(), BASS_SYNC_OGG_CHANGE);
  }
}

bool UrlStream::Stalled() const { return parts_->decoder->Stalled(); }

QWORD UrlStream::FilePosition(DWORD mode) const {
  const ByteRing& ring = *parts_->ring;
  switch (mode) {
    // Read and downloaded positions are ring counts plus the byte the download started at.
    case BASS_FILEPOS_CURRENT: return parts_->offsetBytes + ring.ReadBytes();
    case BASS_FILEPOS_DOWNLOAD: return parts_->offsetBytes + ring.WrittenBytes();
    // Reports the ring's limit, not a size of the file.
    case BASS_FILEPOS_END: return ring.LimitBytes();
    case BASS_FILEPOS_BUFFER: return ring.FillBytes();
    case BASS_FILEPOS_CONNECTED: return parts_->download->Connected() ? 1 : 0;
    // This position kind is refused as unavailable here; unknown kinds are an illegal type.
    case BASS_FILEPOS_WMA_BUFFER: throw AudioError(BASS_ERROR_NOTAVAIL);
    default: throw AudioError(BASS_ERROR_ILLTYPE);
  }
}

const char* UrlStream::Tags(DWORD kind) const { return parts_->tags->Find(kind); }

}  // namespace audiolib
