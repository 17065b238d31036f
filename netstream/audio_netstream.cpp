/*
 * Implements TNetworkStream. The constructor sets the audio library's process-wide network options
 * and creates a hidden window whose procedure takes WM_NETSTREAM_INTERNAL from the connect thread
 * and the artwork downloads. StreamCreate starts a TConnectThrd; its CONNECTED message stores the
 * channel and notifies the owner. Titles are picked by stream type and announced after a delay
 * matching the buffered audio. CheckStream, on a reader thread, times how long the buffer has been
 * empty or the channel stalled.
 */
#include "netstream/audio_netstream.h"

#include <algorithm>
#include <system_error>

#include "audiolib/audiolib.h"
#include "netstream/Artwork.h"
#include "netstream/ArtworkFetch.h"
#include "netstream/ConnectThrd.h"
#include "netstream/StreamTitle.h"
#include "platform/MessageWindow.h"
#include "platform/TextCodec.h"
#include "platform/TickCount.h"
#include "runtime/qv_utils.h"

namespace {

// All bits set: the value the library's file-position query returns on error.
constexpr QWORD kNoPosition = ~QWORD{0};
constexpr DWORD kMixerRate = 96000;
constexpr DWORD kMixerChans = 2;

}  // namespace

TNetworkStream::TNetworkStream(const std::string& AUrl, int32_t AStreamID, HWND AHWnd,
                               int32_t ABuffer, int32_t ATimeout)
    : FUrl(AUrl), FStreamID(AStreamID), FNotifyWnd(AHWnd), FTickSource(GetTickCount64) {
  // These settings hold for every stream the library opens afterwards, not only this one.
  BASS_SetConfig(BASS_CONFIG_NET_PLAYLIST, 1);
  BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
  if (ABuffer != -1) BASS_SetConfig(BASS_CONFIG_NET_BUFFER, static_cast<DWORD>(ABuffer));
  if (ATimeout != -1) BASS_SetConfig(BASS_CONFIG_NET_READTIMEOUT, static_cast<DWORD>(ATimeout));
  try {
    // The procedure captures this, so the destructor destroys the window last.
    FIntWnd = AllocateHWnd([this](HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
      return InternalWndProc(wnd, msg, wParam, lParam);
    });
  } catch (const Exception&) {
    FIntWnd = 0;
  }
  // A thrown failure and a 0 handle both end in this one error.
  if (FIntWnd == 0) throw ENetworkStream("Unable to create handler window (NS).");
}

TNetworkStream::~TNetworkStream() {
  *FAlive = false;
  // With FAlive false, a ReportStreamError still on the stack stops after its send; with
  // FNotifyWnd 0, no notice leaves from here on.
  FNotifyWnd = 0;
  CancelTitleTimer();
  // Frees the channel and zeroes FChan in one step, so Chan() reads 0 afterwards.
  BASS_StreamFree(FChan.exchange(0));
  // The connect thread may be inside a blocking call (connecting, a feed download): it is not
  // waited for. It sends nothing once terminated and frees a channel nobody took.
  if (FThrd) FreeThreadInBackground(std::move(FThrd), 0);
  // The download's thread posts to FIntWnd, so it ends before the window goes.
  FArtworkFetch.reset();
  DeallocateHWnd(FIntWnd);
}

uint32_t TNetworkStream::StreamCreate(uint32_t AFlags, int32_t AAttempts,
                                      int32_t AAttemptTimeout, uint32_t AMixer) {
  // A failed mixer creation leaves 0 here, which the connect thread then reports.
  if (AMixer == 0) AMixer = BASS_Mixer_StreamCreate(kMixerRate, kMixerChans, AFlags);
  FMixer = AMixer;
  FAttempts = AAttempts;
  FFlags = AFlags;
  FAttemptTimeout = AAttemptTimeout;
  // The previous thread is abandoned; its later CONNECTED message fails the OfferedChan check.
  if (FThrd) FreeThreadInBackground(std::move(FThrd), 0);
  FThrd = std::make_unique<TConnectThrd>(FUrl, FAttempts, FAttemptTimeout, FFlags, FIntWnd,
                                         FMixer);
  FThrd->Start();
  return FMixer;
}

bool TNetworkStream::CheckStream() {
  const uint32_t chan = FChan.load();
  if (chan == 0) return false;
  const uint64_t nowMs = FTickSource();
  // A negative StallTimeout counts as 0, so any stall longer than 0 ms counts as dead.
  const uint64_t stallTimeoutMs = static_cast<uint64_t>(std::max(FStallTimeout.load(), 0));
  const auto stalledTooLong = [&](const std::optional<uint64_t>& sinceMs) {
    return sinceMs && nowMs - *sinceMs > stallTimeoutMs;
  };

  if (FBufferStateCheckEnabled.load() &&
      BASS_StreamGetFilePosition(chan, BASS_FILEPOS_BUFFER) == 0) {
    // Each timer starts when its condition first appears and resets when it clears. Example:
    // StallTimeout 5000, empty since tick 10000, false at tick 15001.
    if (!FBufferEmptyStartTS) FBufferEmptyStartTS = nowMs;
  } else {
    FBufferEmptyStartTS.reset();
  }
  if (stalledTooLong(FBufferEmptyStartTS)) return false;

  const DWORD active = BASS_ChannelIsActive(chan);
  if (active == BASS_ACTIVE_STOPPED) return false;
  if (active == BASS_ACTIVE_STALLED) {
    if (!FStrmStallTime) FStrmStallTime = nowMs;
  } else {
    FStrmStallTime.reset();
  }
  if (stalledTooLong(FStrmStallTime)) return false;

  // Connected means alive; after the server closes, the stream lives on until the buffer drains.
  if (BASS_StreamGetFilePosition(chan, BASS_FILEPOS_CONNECTED) == 1) return true;
  return BASS_StreamGetFilePosition(chan, BASS_FILEPOS_BUFFER) != 0;
}

LRESULT TNetworkStream::InternalWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Exceptions are reported here so none leaves through the window procedure.
  if (msg != WM_NETSTREAM_INTERNAL) return DefWindowProc(wnd, msg, wParam, lParam);
  try {
    return HandleInternal(wParam, lParam);
  } catch (const std::exception& e) {
    ReportErrorText(e.what());
  }
  return 0;
}

LRESULT TNetworkStream::HandleInternal(WPARAM code, LPARAM lParam) {
  switch (code) {
    case NETSTREAM_INTERNAL_STATUS_ANSI:
      // 8-bit text is taken as Windows-1252 and converted to UTF-8.
      SetStatusText(Windows1252ToUtf8(reinterpret_cast<const char*>(lParam)));
      break;
    case NETSTREAM_INTERNAL_STATUS:
      SetStatusText(*reinterpret_cast<const std::string*>(lParam));
      break;
    case NETSTREAM_INTERNAL_ERROR:
      ReportStreamError(static_cast<int32_t>(lParam));
      break;
    case NETSTREAM_INTERNAL_CONNECTED:
      // A thread abandoned while it was handing its channel over (a second StreamCreate) gets a
      // refusal and frees the channel itself.
      if (!FThrd || FThrd->OfferedChan() != static_cast<uint32_t>(lParam)) return 0;
      SetStatusText("");
      // Stored before READY is posted, so the handler already sees the channel.
      FChan.store(static_cast<uint32_t>(lParam));
      if (FNotifyWnd != 0) {
        PostNotice(NETSTREAM_NOTIFY_READY);
        // Posted rather than called, so the first title lookup runs after this message has been
        // handled.
        PostMessage(FIntWnd, WM_NETSTREAM_INTERNAL, NETSTREAM_INTERNAL_UPDATE_TITLE, 0);
      }
      break;
    case NETSTREAM_INTERNAL_STATION_NAME:
      FStreamName = *reinterpret_cast<const std::string*>(lParam);
      break;
    case NETSTREAM_INTERNAL_UPDATE_TITLE:
      UpdateMeta();
      break;
    case NETSTREAM_INTERNAL_PODCAST_TITLE:
      FIsPodcast = true;
      FPodcastStreamTitle = *reinterpret_cast<const std::string*>(lParam);
      break;
    case NETSTREAM_INTERNAL_ARTWORK:
      TakeArtwork(lParam);
      break;
    default:
      return 0;
  }
  // 1 for a handled code; 0 for an unknown code or a refused channel.
  return 1;
}

void TNetworkStream::SetStatusText(const std::string& text) {
  FStatus = text;
  PostNotice(NETSTREAM_NOTIFY_STATUS);
}

void TNetworkStream::ReportStreamError(int32_t code) {
  FErrCode = code;
  const std::shared_ptr<bool> alive = FAlive;
  if (FNotifyWnd != 0) {
    // Sent, so the handler runs before this returns and can read ErrCode.
    SendMessage(FNotifyWnd, WM_NETSTREAM_NOTIFY, NETSTREAM_NOTIFY_ERROR, FStreamID);
  }
  // The notice's handler may have destroyed the stream; so may OnError (hence the copy).
  if (!*alive || !OnError) return;
  const auto onError = OnError;
  onError(*this);
}

void TNetworkStream::UpdateMeta() { SetSongTitle(FindTitle()); }

std::string TNetworkStream::FindTitle() {
  const uint32_t chan = FChan.load();
  if (FIsPodcast) return FPodcastStreamTitle;
  // Order: a podcast's own title, then WMA metadata, then in-band metadata, then Ogg comments.
  if (TConnectThrd::IsWindowsMediaStream(chan, FUrl)) {
    const char* meta = BASS_ChannelGetTags(chan, BASS_TAG_WMA_META);
    return meta ? TitleFromWmaMeta(meta) : std::string();
  }
  if (const char* meta = BASS_ChannelGetTags(chan, BASS_TAG_META)) {
    const std::string title = TitleFromMeta(meta);
    if (std::string_view(meta).find("StreamTitle=") == std::string_view::npos) return title;
    // Artwork is fetched only for metadata with a StreamTitle from a server whose HTTP headers
    // mark SHOUTcast v2.
    if (IsShoutcastV2(TagStrings(BASS_ChannelGetTags(chan, BASS_TAG_HTTP)))) FetchArtworkFor();
    return title;
  }
  return TitleFromOggComments(TagStrings(BASS_ChannelGetTags(chan, BASS_TAG_OGG)));
}

// A new title replaces a download still running for the one before; a failed download keeps
// the old picture.
void TNetworkStream::FetchArtworkFor() {
  const std::string address = ArtworkAddress(FUrl);
  if (address.empty()) return;
  FArtworkFetch.reset();
  try {
    // The pre-increment makes the ids 1, 2, 3…, so a notice from a replaced download never matches
    // the current one.
    FArtworkFetch = std::make_unique<TArtworkFetch>(address, FIntWnd, ++FArtworkFetches);
  } catch (const std::system_error&) {
    // No thread for it: the song goes without its picture, as with any failed download.
  }
}

void TNetworkStream::TakeArtwork(LPARAM fetchId) {
  // A notice of a download that was replaced meanwhile is stale.
  if (!FArtworkFetch || FArtworkFetch->Id() != fetchId) return;
  std::optional<std::vector<uint8_t>> picture = FArtworkFetch->TakePicture();
  FArtworkFetch.reset();
  // No picture keeps the previous artwork.
  if (picture) FArtwork = std::move(*picture);
}

void TNetworkStream::SetSongTitle(const std::string& title) {
  const bool wasEmpty = FSongTitle.empty();
  FSongTitle = title;
  if (FNotifyWnd == 0) return;
  const uint32_t delayMs = TitleDelayMs();
  CancelTitleTimer();
  // The first title, or any title with sync off, is announced at once; later ones wait for the
  // buffered audio to play.
  if (wasEmpty || FDisableTitleSync) return PostNotice(NETSTREAM_NOTIFY_TITLE);
  const HWND notifyWnd = FNotifyWnd;
  const int32_t streamId = FStreamID;
  // The callback captures copies of the window and id, not the object.
  FTimerID = CreateTimerQueueTimer(
      [notifyWnd, streamId] {
        PostMessage(notifyWnd, WM_NETSTREAM_NOTIFY, NETSTREAM_NOTIFY_TITLE, streamId);
      },
      delayMs);
  // When no timer can be made, the notice goes out at once.
  if (FTimerID == 0) PostNotice(NETSTREAM_NOTIFY_TITLE);
}

void TNetworkStream::CancelTitleTimer() {
  if (FTimerID != 0) DeleteTimerQueueTimer(FTimerID);
  FTimerID = 0;
}

// The part of the network buffer the listener has not heard yet when a title arrives: the
// decoded share of the download times the buffer length, at most the buffer length.
uint32_t TNetworkStream::TitleDelayMs() const {
  const uint32_t chan = FChan.load();
  const QWORD current = BASS_StreamGetFilePosition(chan, BASS_FILEPOS_CURRENT);
  QWORD download = BASS_StreamGetFilePosition(chan, BASS_FILEPOS_DOWNLOAD);
  if (current == kNoPosition || download == kNoPosition) return 0;
  // A zero download count becomes 1 to avoid dividing by zero; the clamp below bounds the result.
  if (download == 0) download = 1;
  const uint64_t bufferMs = BASS_GetConfig(BASS_CONFIG_NET_BUFFER);
  // Example: current 300000, download 400000, buffer 5000 ms gives 0.75 × 5000 = 3750 ms.
  const double delayMs = static_cast<double>(current) / static_cast<double>(download) *
                         static_cast<double>(bufferMs);
  return static_cast<uint32_t>(std::min<double>(delayMs, static_cast<double>(bufferMs)));
}

void TNetworkStream::PostNotice(WPARAM code) {
  if (FNotifyWnd != 0) PostMessage(FNotifyWnd, WM_NETSTREAM_NOTIFY, code, FStreamID);
}
