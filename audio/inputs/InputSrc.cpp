/*
 * TInputSrc's channel bookkeeping runs on the main thread. GetNewChan opens the device on the
 * first request and makes a float push or dummy stream with a gain DSP and a free sync. It adds
 * the stream to FChanList, republishes the list into FData for the capture threads, then waits for
 * prebuffered data. A free sync posts WM_INPUTSRC_CHANFREED to the source's message window, whose
 * WndProc forgets the channel through StopChan. The stop calls change the list and republish it,
 * and the device stops once the last channel is gone unless KeepAlive holds.
 */
#include "audio/inputs/InputSrc.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "audio/errors/AudioErrorText.h"
#include "audio/inputs/PxInput.h"
#include "platform/MessageWindow.h"
#include "settings/system/InputDevice.h"

namespace {

constexpr DWORD kSyncFreeMixtime = BASS_SYNC_FREE | BASS_SYNC_MIXTIME;
constexpr int kAmpDspPriority = 8;
constexpr int kPrebufferRounds = 301;

// Gain of the source's Amp (dB, clamped to -50..50) on every float sample. Reading thread.
void AmpDSP(HDSP, DWORD, void* buffer, DWORD length, void* user) {
  // Amp is atomic, so a change from the main thread applies from the next block on.
  const int32_t ampDb = std::clamp(static_cast<const TInputSrc*>(user)->Amp(), -50, 50);
  if (ampDb == 0) return;
  // Decibels to a linear factor: 6 dB gives 10^(6/20), about 1.995, and -50 dB gives about
  // 0.00316.
  const float gain = static_cast<float>(std::pow(10.0, ampDb / 20.0));
  auto* samples = static_cast<float*>(buffer);
  for (DWORD i = 0; i < length / sizeof(float); ++i) samples[i] *= gain;
}

// A consumer freed its channel (any thread): the source forgets it on the main thread.
void FreeSyncProc(HSYNC, DWORD channel, DWORD, void* user) {
  // The channel list is main-thread state, so the sync only posts the stream handle and WndProc
  // does the work.
  PostMessage(reinterpret_cast<HWND>(user), WM_INPUTSRC_CHANFREED, channel, 0);
}

}  // namespace

TInputSrc::TInputSrc() {
  FWnd = AllocateHWnd([this](HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return WndProc(wnd, msg, wParam, lParam);
  });
}

TInputSrc::~TInputSrc() {
  // Each sync is removed before its stream is freed, so the window that is about to go gets no
  // free message. A failed removal means the stream no longer exists, and the stream is then left
  // alone.
  StopDevice();
  for (const TChan& chan : FChanList) {
    if (BASS_ChannelRemoveSync(chan.Chan, chan.Sync)) BASS_StreamFree(chan.Chan);
  }
  DeallocateHWnd(FWnd);
}

LRESULT TInputSrc::WndProc(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != WM_INPUTSRC_CHANFREED) return DefWindowProc(wnd, msg, wParam, lParam);
  // DelOnly is true because the consumer has already freed the stream.
  StopChan(static_cast<DWORD>(wParam), true);
  return 0;
}

bool TInputSrc::KeepAlive() const {
  const TInputDevice* entry = InputEntry(FInputIdx);
  return entry && entry->Method() == kRecApiAsio && entry->KeepAlive();
}

DWORD TInputSrc::GetNewChan(TPxInput* S, DWORD Flags, bool Dummy) {
  // Float output matches what the capture callbacks hand over as float samples.
  Flags |= BASS_SAMPLE_FLOAT;
  // The device is opened only for the first channel; later channels share the running capture.
  if (!HasChannels()) InitDevice(Flags);
  if ((Flags & BASS_STREAM_DECODE) != 0) BASS_SetDevice(0);
  // An open or start failure has already been reported inside InitDevice.
  if (!FDeviceInitialized) return 0;
  const HSTREAM stream = BASS_StreamCreate(static_cast<DWORD>(FRate), static_cast<DWORD>(FChannels), Flags,
                                           Dummy ? STREAMPROC_DUMMY : STREAMPROC_PUSH, nullptr);
  if (stream == 0) {
    if (HasChannels()) ReportInputError("Input: Unable to init channel", BASS_ErrorGetCode());
    return 0;
  }
  BASS_ChannelSetDSP(stream, AmpDSP, this, kAmpDspPriority);
  TChan chan;
  chan.Chan = stream;
  // The free sync is a mixtime sync, so it fires on the thread that frees the stream, and
  // FreeSyncProc forwards the event to FWnd.
  chan.Sync = BASS_ChannelSetSync(stream, kSyncFreeMixtime, 0, FreeSyncProc, reinterpret_cast<void*>(FWnd));
  chan.Obj = S;
  chan.Dummy = Dummy;
  const TInputDevice* entry = InputEntry(FInputIdx);
  // Stereo is forced on a mono WASAPI entry because the WASAPI layer is opened with two channels.
  chan.Downmix = entry && !entry->Stereo() && entry->Method() == kRecApiWasapi && FChannels == 2;
  FChanList.push_back(chan);
  // The list is published before Prebuffer runs, because only a published channel is fed by the
  // capture thread.
  PublishChannels();
  Prebuffer(stream);
  return stream;
}

void TInputSrc::PublishChannels() {
  FData.L.BeginWrite();
  FData.Chan = FChanList;
  FData.L.EndWrite();
}

void TInputSrc::Prebuffer(HSTREAM stream) {
  // One second of the stream bounds the wait. For example, 48000 Hz stereo float gives 384000
  // bytes, and an error (-1) makes the limit 0.
  const QWORD secondBytes = BASS_ChannelSeconds2Bytes(stream, 1.0);
  const int64_t limit = secondBytes == static_cast<QWORD>(-1) ? 0 : static_cast<int64_t>(secondBytes);
  FPrebufferBytes = std::clamp<int64_t>(FPrebufferBytes, 0, limit);
  // The wait lasts about 301 ms at most. With FPrebufferBytes at 0 it ends as soon as any byte is
  // queued.
  for (int round = 0; round < kPrebufferRounds; ++round) {
    const DWORD queued = BASS_StreamPutData(stream, nullptr, 0);
    if (queued == static_cast<DWORD>(-1)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (static_cast<int64_t>(queued) > FPrebufferBytes) return;
  }
}

void TInputSrc::StopChan(DWORD C, bool DelOnly) {
  // A stream that is not listed is skipped, but the device check below still runs.
  const auto found = std::find_if(FChanList.begin(), FChanList.end(), [C](const TChan& chan) { return chan.Chan == C; });
  if (found != FChanList.end()) {
    const TChan chan = *found;
    FChanList.erase(found);
    // Unpublished before it is freed, so the capture thread never writes to a freed stream.
    PublishChannels();
    // The sync is removed first, so freeing the stream posts no second message for it.
    BASS_ChannelRemoveSync(chan.Chan, chan.Sync);
    if (!DelOnly) BASS_StreamFree(chan.Chan);
  }
  if (!HasChannels() && !KeepAlive()) StopDevice();
}

void TInputSrc::StopChanDelayed(DWORD C) {
  // The capture thread sees StopFlag only after the republish. It then ends the stream, and the
  // channel stays listed until its consumer frees it.
  for (TChan& chan : FChanList) {
    if (chan.Chan == C) chan.StopFlag = true;
  }
  PublishChannels();
}

void TInputSrc::StopAllChans(TPxInput* AInput) {
  // The handles are gathered first because StopChan erases from FChanList.
  std::vector<HSTREAM> streams;
  for (const TChan& chan : FChanList) {
    if (chan.Obj == AInput) streams.push_back(chan.Chan);
  }
  for (const HSTREAM stream : streams) StopChan(stream, false);
}

void TInputSrc::ReportInputError(const std::string& text, int code) {
  const TErrorReportCallback& callback = InputErrorCb();
  if (!callback) throw EInputAudioException("Error callback not set (input).");
  char number[16];
  std::snprintf(number, sizeof number, "%d", code);
  // AudioErrorText appends the code itself, so code 5 yields "<text>: 5 (<error text> (5))".
  callback(text + ": " + number + " (" + AudioErrorText(code, true) + ")");
}
