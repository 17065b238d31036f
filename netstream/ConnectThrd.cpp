/*
 * Connects a network stream on its own thread: resolves a podcast feed, opens the address with
 * retries, polls the download buffer, adds the channel to the mixer and sets title syncs. Results
 * reach the stream's internal window as WM_NETSTREAM_INTERNAL, mostly by SendMessage, whose lParam
 * may point at this thread's locals. Each step checks Terminated, and failing paths free the
 * channel through FailConnection, which reports an error code unless the thread was told to stop.
 */
#include "netstream/ConnectThrd.h"

#include <algorithm>
#include <cctype>

#include "audiolib/audiolib.h"
#include "netstream/PodcastFeed.h"
#include "netstream/StreamTitle.h"
#include "netstream/audio_netstream.h"
#include "platform/MessageWindow.h"
#include "platform/TickCount.h"

namespace {

// All bits set: what the library's file position queries return when they fail.
constexpr QWORD kNoPosition = ~QWORD{0};
// Bits of the caller's flags that the URL stream itself must not get.
constexpr DWORD kClearedFlags = 0x07020000;

// The library passes the server's response header text (length 0) to the internal window.
void DownloadStatusProc(const void* buffer, DWORD length, void* user) {
  // Forwarded with SendMessage, so the window handles the text before the callback returns.
  if (buffer && length == 0 && user) {
    SendMessage(reinterpret_cast<HWND>(user), WM_NETSTREAM_INTERNAL,
                NETSTREAM_INTERNAL_STATUS_ANSI, reinterpret_cast<LPARAM>(buffer));
  }
}

// Posted rather than sent, so the library's sync callback never waits for the window's thread.
void MetaSyncProc(HSYNC, DWORD, DWORD, void* user) {
  PostMessage(reinterpret_cast<HWND>(user), WM_NETSTREAM_INTERNAL,
              NETSTREAM_INTERNAL_UPDATE_TITLE, 0);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

TConnectThrd::TConnectThrd(const std::string& AUrl, int32_t AAttempts, int32_t AAttemptTimeout,
                           uint32_t AFlags, HWND AWnd, uint32_t AMixer)
    : TPxThread(true),
      FUrl(AUrl),
      FAttempts(AAttempts),
      FAttemptTimeout(AAttemptTimeout),
      FFlags(AFlags),
      FWnd(AWnd),
      FMixer(AMixer) {}

TConnectThrd::~TConnectThrd() { StopAndWait(); }

void TConnectThrd::Execute() {
  NameThreadForDebugging("NSConnect");
  // Device 0 becomes this thread's current device before any stream is created on it.
  BASS_SetDevice(0);
  try {
    Connect();
  } catch (...) {
    // The thread ends with the exception; the channel must not outlive it.
    if (FChan != 0) BASS_StreamFree(FChan);
    FChan = 0;
    throw;
  }
}

void TConnectThrd::Connect() {
  const TStreamAddress address = SplitStreamAddress(FUrl);
  FOpenedUrl = address.Url;
  FPodcast = address.Podcast;
  if (FPodcast) ResolvePodcast();

  // A stop after a successful open goes the same way: the channel is freed and, being terminated,
  // nothing is reported.
  if (!OpenURL() || Terminated()) return FailConnection(0);
  switch (WaitForBuffer()) {
    // A wait sets no library error, so the time-out code is passed explicitly.
    case TBufferWait::TimedOut: return FailConnection(BASS_ERROR_TIMEOUT);
    case TBufferWait::Terminated: return FailConnection(0);
    case TBufferWait::Ready: break;
  }
  if (Terminated()) return FailConnection(0);
  BASS_Mixer_StreamAddChannel(FMixer, FChan, BASS_STREAM_AUTOFREE);
  // Success is judged by the library's last error code; passing 0 makes FailConnection report that
  // code.
  if (BASS_ErrorGetCode() != BASS_OK) return FailConnection(0);

  ReadStreamName();
  SetMetaSyncs();
  // Told to stop meanwhile (the stream went, or started another thread): the channel is nobody's.
  // Nobody took the channel either: free it here, or it would play on unowned in the mixer.
  FOfferedChan.store(FChan);
  if (Terminated() || SendInternal(NETSTREAM_INTERNAL_CONNECTED, static_cast<LPARAM>(FChan)) == 0) {
    BASS_StreamFree(FChan);
    FChan = 0;
  }
}

void TConnectThrd::ResolvePodcast() {
  // FFeedCancel lets TerminationRequested end this download early.
  const TPodcastEpisode episode = ParsePodcastFeed(FOpenedUrl, false, &FFeedCancel);
  FOpenedUrl = episode.EpisodeUrl;
  FPodcastTitle = episode.FeedTitle;
  if (!Terminated()) {
    // The pointer to a local stays valid because SendMessage returns only after the window has
    // handled it.
    SendInternal(NETSTREAM_INTERNAL_PODCAST_TITLE, reinterpret_cast<LPARAM>(&episode.EpisodeTitle));
  }
}

bool TConnectThrd::OpenURL() {
  const DWORD flags = (FFlags & ~kClearedFlags) | BASS_STREAM_STATUS | BASS_STREAM_BLOCK |
                      BASS_UNICODE | BASS_STREAM_DECODE;
  // With FAttempts of 0 or less nothing is opened and the open fails at once.
  for (int32_t attempt = 0; attempt < FAttempts && !Terminated(); ++attempt) {
    FChan = BASS_StreamCreateURL(FOpenedUrl.c_str(), 0, flags, DownloadStatusProc,
                                 reinterpret_cast<void*>(FWnd));
    if (FChan != 0) return true;
    // The pause makes no library call: the failure's code stays the thread's last error.
    if (!Pause(static_cast<uint32_t>(std::max(FAttemptTimeout, 0)))) break;
  }
  return false;
}

TConnectThrd::TBufferWait TConnectThrd::WaitForBuffer() {
  // A read time-out of 0 means the library never gives up; wait as long as it waits to connect.
  DWORD readTimeoutMs = BASS_GetConfig(BASS_CONFIG_NET_READTIMEOUT);
  if (readTimeoutMs == 0) readTimeoutMs = BASS_GetConfig(BASS_CONFIG_NET_TIMEOUT);
  // Example: a read time-out of 5000 ms allows 10000 ms of buffering.
  const uint64_t limitMs = 2 * uint64_t{readTimeoutMs};
  const uint64_t startMs = GetTickCount64();
  for (;;) {
    const int percent = BufferPercent();
    // A stream that reports no fill counts as buffered.
    if (percent < 0) return TBufferWait::Ready;
    const std::string status = "Buffering: " + std::to_string(percent) + "%";
    SendInternal(NETSTREAM_INTERNAL_STATUS, reinterpret_cast<LPARAM>(&status));
    if (percent > kBufferReadyPercent) return TBufferWait::Ready;
    if (!Pause(kBufferPollMs)) return TBufferWait::Terminated;
    // Checked after each 50 ms pause, so the limit can be passed by up to one poll.
    if (GetTickCount64() - startMs > limitMs) return TBufferWait::TimedOut;
  }
}

// The fill of the download buffer in percent; -1 when the stream does not tell (the wait is over).
int TConnectThrd::BufferPercent() const {
  if (IsWindowsMediaStream(FChan, FOpenedUrl)) {
    const QWORD percent = BASS_StreamGetFilePosition(FChan, BASS_FILEPOS_WMA_BUFFER);
    return percent == kNoPosition ? -1 : static_cast<int>(percent);
  }
  const QWORD total = BASS_StreamGetFilePosition(FChan, BASS_FILEPOS_END);
  const QWORD download = BASS_StreamGetFilePosition(FChan, BASS_FILEPOS_DOWNLOAD);
  const QWORD current = BASS_StreamGetFilePosition(FChan, BASS_FILEPOS_CURRENT);
  if (total == kNoPosition || download == kNoPosition || current == kNoPosition) return -1;
  // A total of 0 reports 1%, below the ready level, so the wait runs on until time-out or stop.
  if (total == 0) return 1;
  const QWORD buffered = download > current ? download - current : 0;
  // Example: total 200000, downloaded 150000, read 20000 gives 130000 buffered, 65%, so polling
  // continues.
  return static_cast<int>(buffered * 100 / total);
}

bool TConnectThrd::IsWindowsMediaStream(uint32_t chan, const std::string& url) {
  BASS_CHANNELINFO info{};
  if (BASS_ChannelGetInfo(chan, &info) && info.ctype == BASS_CTYPE_STREAM_WMA) return true;
  // rfind at position 0 is a prefix test.
  return Lower(url).rfind("mms:", 0) == 0;
}

void TConnectThrd::ReadStreamName() {
  std::string name;
  if (IsWindowsMediaStream(FChan, FOpenedUrl)) {
    name = StationNameFromWmaTags(TagStrings(BASS_ChannelGetTags(FChan, BASS_TAG_WMA)));
  } else {
    const char* headers = BASS_ChannelGetTags(FChan, BASS_TAG_ICY);
    // ICY headers come first; HTTP headers are the fallback.
    if (!headers) headers = BASS_ChannelGetTags(FChan, BASS_TAG_HTTP);
    name = StationNameFromHeaders(TagStrings(headers), FPodcast, FPodcastTitle);
  }
  // A stopping thread sends nothing, since its stream may already be gone.
  if (Terminated()) return;
  SendInternal(NETSTREAM_INTERNAL_STATION_NAME, reinterpret_cast<LPARAM>(&name));
}

void TConnectThrd::SetMetaSyncs() {
  void* window = reinterpret_cast<void*>(FWnd);
  if (IsWindowsMediaStream(FChan, FOpenedUrl)) {
    BASS_ChannelSetSync(FChan, BASS_SYNC_WMA_META, 0, MetaSyncProc, window);
    return;
  }
  BASS_ChannelSetSync(FChan, BASS_SYNC_META, 0, MetaSyncProc, window);
  BASS_ChannelSetSync(FChan, BASS_SYNC_OGG_CHANGE, 0, MetaSyncProc, window);
}

void TConnectThrd::FailConnection(int32_t noted) {
  // A noted code wins; otherwise the library's last error, and NETSTREAM_ERROR_UNKNOWN when that
  // is 0 too.
  const int32_t code = noted != 0 ? noted : BASS_ErrorGetCode();
  if (FChan != 0) BASS_StreamFree(FChan);
  FChan = 0;
  if (Terminated()) return;
  SendInternal(NETSTREAM_INTERNAL_ERROR, code != 0 ? code : NETSTREAM_ERROR_UNKNOWN);
}

bool TConnectThrd::Pause(uint32_t durationMs) {
  // A zero duration only checks for termination; TerminationRequested sets FWake to cut a longer
  // wait short.
  if (durationMs > 0) FWake.WaitFor(durationMs);
  return !Terminated();
}

LRESULT TConnectThrd::SendInternal(WPARAM code, LPARAM lParam) {
  return SendMessage(FWnd, WM_NETSTREAM_INTERNAL, code, lParam);
}
