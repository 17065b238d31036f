/*
 * Connects a network audio stream for a worker thread. The stream is created and its notices
 * handled on the main thread, through a message window, and the notices set atomic ready and error
 * flags. Connect, on the worker, waits on those flags. The stream feeds the reader's own
 * decode-only mixer, which the caller reads from. StopThread terminates the thread, marks it
 * stopped and sets the terminate event, which wakes any wait in Connect or WaitForStop. The
 * destructor stops the thread itself if the owner has not done so.
 */
#include "dtmf/audio_netstreamreader.h"

#include <utility>

#include "audiolib/audiolib.h"
#include "dtmf/NetBufferSetting.h"
#include "netstream/audio_netstream.h"
#include "platform/Exception.h"
#include "platform/MainThread.h"
#include "platform/MessageWindow.h"
#include "platform/TickCount.h"
#include "runtime/qv_utils.h"
#include "settings/player/PlayerIni.h"

namespace {

// The mixer always outputs 96 kHz stereo float, whatever the stream's own format.
constexpr DWORD ReaderMixerRate = 96000;
constexpr DWORD ReaderMixerChannels = 2;
constexpr DWORD ReaderStreamFlags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;

}  // namespace

TNetStreamReader::TNetStreamReader(std::string sourceUrl, TNetStreamTitleNotifyEvent titleNotify,
                                   TPlayback* playback, std::string threadName,
                                   const TPlayerSettings* playerSettings)
    : TThread(true),
      FSourceURL(std::move(sourceUrl)),
      FPlayback(playback),
      FPlayerSettings(playerSettings),
      FTitleNotify(titleNotify),
      FThreadName(std::move(threadName)) {
  FWnd = AllocateHWnd([this](HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return ReaderWndProc(wnd, msg, wParam, lParam);
  });
  // BASS device 0 is the no-sound device, so the decode-only mixer needs no audio hardware.
  BASS_SetDevice(0);
  FMixer = BASS_Mixer_StreamCreate(ReaderMixerRate, ReaderMixerChannels, ReaderStreamFlags);
}

TNetStreamReader::~TNetStreamReader() {
  // Stop first so that a thread waiting on the terminate event wakes and StopAndWait can return.
  // The stream is then freed before the window it notifies and the mixer it feeds.
  if (!FStopped.load()) StopThread();
  StopAndWait();
  FNetworkStream.reset();
  DeallocateHWnd(FWnd);
  BASS_StreamFree(FMixer);
}

void TNetStreamReader::StopThread() {
  Terminate();
  FStopped.store(true);
  FTerminateEvent.SetEvent();
}

void TNetStreamReader::CheckStopped() const {
  if (!FStopped.load()) throw Exception("Thread was not properly stopped.");
}

void TNetStreamReader::WakeUp() { FTerminateEvent.SetEvent(); }

bool TNetStreamReader::WaitForStop(uint32_t timeoutMs) {
  FTerminateEvent.WaitFor(timeoutMs);
  // The result is Terminated(), not whether the event fired. A WakeUp therefore returns false.
  return Terminated();
}

void TNetStreamReader::Execute() {
  NameThreadForDebugging(FThreadName);
  if (!FOnExecute) throw Exception("Execute method not defined.");
  FOnExecute();
}

void TNetStreamReader::Connect() {
  // Cleared before creating the stream, so a ready or error flag left by the previous connection
  // cannot end this wait.
  FStreamReady.store(false);
  FStreamError.store(false);
  // Synchronize runs the creation on the main thread, and the wait below needs main-thread
  // notices. Called from the main thread, it would wait for notices that could not arrive until it
  // returned.
  if (IsMainThread()) throw Exception("NetStreamReader connect from main thread");
  Synchronize([this] { CreateStreamInMainThread(); });
  const uint64_t startMs = GetTickCount64();
  while (!FStreamReady.load() && !FStreamError.load() && !Terminated()) {
    // Returns after ConnectLimitMs with neither flag set, leaving the stream still connecting.
    // Each wait step lasts at most ConnectPollMs and ends early on a WakeUp.
    if (GetTickCount64() - startMs >= ConnectLimitMs) return;
    FTerminateEvent.WaitFor(ConnectPollMs);
  }
}

bool TNetStreamReader::StreamIsAlive() { return FNetworkStream && FNetworkStream->CheckStream(); }

HSTREAM TNetStreamReader::StreamChannel() const { return FNetworkStream ? FNetworkStream->Chan() : 0; }

void TNetStreamReader::NoteSourceLost() {
  // Queued rather than synchronized, so the worker does not wait for the main thread before its
  // reconnect pause.
  Queue([this] { SetCaption(TNetSourceState::Reconnecting, "reconnecting"); });
}

const TPlayerSettings& TNetStreamReader::NetSettings() const {
  // Falls back to the global PlayerIni when no settings were given.
  return FPlayerSettings ? *FPlayerSettings : *PlayerIni;
}

void TNetStreamReader::CreateStreamInMainThread() {
  // The previous stream is freed before the new one is created in its place.
  FNetworkStream.reset();
  SetCaption(TNetSourceState::Connecting, "connecting");
  const TPlayerSettings& settings = NetSettings();
  // UsableNetBuffer swaps in the built-in length when the set buffer could never fill before the
  // connection gives up.
  FNetworkStream = std::make_unique<TNetworkStream>(FSourceURL, 0, FWnd, UsableNetBuffer(settings),
                                                    settings.NetReadTimeout());
  FNetworkStream->SetDisableTitleSync(settings.DisableTitleSync());
  FNetworkStream->StreamCreate(ReaderStreamFlags, 1, 0, FMixer);
  FNetworkStream->SetStallTimeout(settings.StreamStallTimeout());
}

LRESULT TNetStreamReader::ReaderWndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    if (msg == WM_NETSTREAM_NOTIFY) {
      HandleStreamNotice(wParam);
      return 0;
    }
    return DefWindowProc(wnd, msg, wParam, lParam);
  } catch (const std::exception& error) {
    // The window procedure runs inside the main loop: report, never let it unwind the loop.
    ReportErrorText(std::string("DtmfReader: ") + error.what());
  } catch (...) {
    ReportErrorText("DtmfReader: unknown error");
  }
  return 0;
}

void TNetStreamReader::HandleStreamNotice(WPARAM code) {
  // Notices that arrive while there is no stream are ignored.
  if (!FNetworkStream) return;
  switch (code) {
    case NETSTREAM_NOTIFY_STATUS: {
      const std::string& status = FNetworkStream->Status();
      // An empty status shows as "buffering"; any other is shown in brackets.
      SetCaption(TNetSourceState::Buffering, status.empty() ? "buffering" : "[" + status + "]");
      break;
    }
    case NETSTREAM_NOTIFY_READY:
      // Setting this flag ends the wait in Connect.
      FStreamReady.store(true);
      SetCaption(TNetSourceState::Ready, "stream ready");
      // The empty-buffer test stays off: the decoder takes the download buffer's bytes as soon
      // as they arrive, so it reads empty at nearly every look at a healthy live stream and the
      // test would drop it every StreamStallTimeout. A stream without data still shows as
      // stalled, which CheckStream times out the same way.
      break;
    case NETSTREAM_NOTIFY_TITLE:
      SetCaption(TNetSourceState::Title, FNetworkStream->SongTitle());
      if (FTitleNotify) FTitleNotify(FNetworkStream->SongTitle());
      break;
    case NETSTREAM_NOTIFY_ERROR:
      // Ends the wait in Connect just as ready does, with the library's error code passed along in
      // the status.
      FStreamError.store(true);
      SetCaption(TNetSourceState::Error, "Error code = " + std::to_string(FNetworkStream->ErrCode()),
                 FNetworkStream->ErrCode());
      break;
    default:
      break;
  }
}

void TNetStreamReader::SetCaption(TNetSourceState state, std::string caption, int32_t errorCode) {
  FCaption = std::move(caption);
  // The caption is stored even when no OnSourceStatus handler is set.
  if (OnSourceStatus) OnSourceStatus(TNetSourceStatus{state, FCaption, errorCode});
}
