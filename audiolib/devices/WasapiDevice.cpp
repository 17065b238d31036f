/*
 * Presents a device stream through a WASAPI-style interface, using a sample ring between two
 * threads. For an output, a feeder thread fills the ring from the user's proc once per period, and
 * the stream's process callback (Play) drains it and pads any shortfall with silence. For an
 * input, Capture writes into the ring and the feeder hands its contents to the proc; a proc that
 * returns zero stops the stream. Start and Stop join the feeder, so they refuse with BUSY when
 * called from it. Stream events come back through OnEvent and become notify codes.
 */
#include "audiolib/devices/WasapiDevice.h"

#include <algorithm>
#include <chrono>

#include "audiolib/base/ErrorState.h"

namespace audiolib {

namespace {

constexpr float kDefaultBufferSeconds = 0.1f;
constexpr DWORD kDefaultPeriodMs = 10;
constexpr auto kFirstFillTimeout = std::chrono::seconds(2);

// These are the refusals that the exclusive-mode retry at the mix format answers.
bool IsFormatRefusal(int code) { return code == BASS_ERROR_FORMAT || code == BASS_ERROR_FREQ; }

}  // namespace

// A freq or chans of zero means the endpoint's mix value. In exclusive mode the asked format is
// tried first. With autoformat, a FORMAT or FREQ refusal is retried at the mix format, unless that
// was the format already asked for. In shared mode, with a mix of 48000 Hz and 2 channels, asking
// for 44100 Hz throws FORMAT without autoformat and opens at 48000 Hz with it.
WasapiDevice::WasapiDevice(const WasapiSettings& settings, std::function<void(DWORD)> notify)
    : settings_(settings), notify_(std::move(notify)) {
  const DWORD rate = settings.freq != 0 ? settings.freq : settings.mixRate;
  const DWORD chans = settings.chans != 0 ? settings.chans : settings.mixChannels;
  const bool isMixFormat = rate == settings.mixRate && chans == settings.mixChannels;
  const bool autoFormat = (settings.flags & BASS_WASAPI_AUTOFORMAT) != 0;
  if ((settings.flags & BASS_WASAPI_EXCLUSIVE) == 0) {
    // Shared endpoints run at their mix rate, which callers size their mixing by; any channel
    // count up to the endpoint's is mixed in.
    const bool fits = rate == settings.mixRate && chans <= settings.mixChannels;
    if (!fits && !autoFormat) throw AudioError(BASS_ERROR_FORMAT);
    Open(settings.mixRate, std::min(chans, settings.mixChannels));
    return;
  }
  try {
    Open(rate, chans);
  } catch (const AudioError& error) {
    if (!autoFormat || !IsFormatRefusal(error.code()) || isMixFormat) throw;
    Open(settings.mixRate, settings.mixChannels);
  }
}

WasapiDevice::~WasapiDevice() {
  Stop();
  stream_.reset();
}

// Sizes everything for the opened format and opens the stream. The constructor's retry calls this
// again, so all sizes are recomputed.
void WasapiDevice::Open(DWORD rate, DWORD chans) {
  if (rate == 0 || chans == 0) throw AudioError(BASS_ERROR_FORMAT);
  // Rounds to whole milliseconds: a period of 0.0125 s gives 13 ms.
  const DWORD periodMs = settings_.periodSeconds > 0 ? static_cast<DWORD>(settings_.periodSeconds * 1000.0f + 0.5f)
                                                     : kDefaultPeriodMs;
  periodFrames_ = std::max<size_t>(1, static_cast<size_t>(rate) * std::max<DWORD>(periodMs, 1) / 1000);
  const float bufferSeconds = settings_.bufferSeconds > 0 ? settings_.bufferSeconds : kDefaultBufferSeconds;
  // The ring holds the buffer length but at least two periods. With the defaults at 48000 Hz
  // stereo that is max(960, 4800) frames, or 9600 samples.
  const size_t bufferFrames =
      std::max(2 * periodFrames_, static_cast<size_t>(bufferSeconds * static_cast<float>(rate)));
  ring_ = std::make_unique<SampleRing>(bufferFrames * chans);
  block_.assign(periodFrames_ * chans, 0.0f);
  rate_ = rate;
  chans_ = chans;

  DeviceStreamRequest request;
  request.layer = DeviceLayer::WasapiStyle;
  request.direction = settings_.isInput ? StreamDirection::Input : StreamDirection::Output;
  request.deviceId = settings_.deviceId;
  request.sampleRate = rate;
  request.channels = chans;
  request.exclusive = (settings_.flags & BASS_WASAPI_EXCLUSIVE) != 0;
  DeviceStreamCallbacks callbacks;
  if (settings_.isInput) {
    callbacks.process = [this](float* samples, size_t frames) { Capture(samples, frames); };
  } else {
    callbacks.process = [this](float* samples, size_t frames) { Play(samples, frames); };
  }
  callbacks.onEvent = [this](DeviceStreamEvent event) { OnEvent(event); };
  stream_ = OpenDeviceStream(request, std::move(callbacks));
}

// Returns at once if the device is started and the input was not refused. Otherwise it clears any
// stale state, starts a new feeder, waits until an output's ring has had its first fill, and only
// then starts the stream.
void WasapiDevice::Start() {
  if (OnFeederThread()) throw AudioError(BASS_ERROR_BUSY);
  std::unique_ptr<DeviceUpdateThread> finished;
  {
    std::lock_guard lock(mutex_);
    if (started_ && !inputRefused_.load()) return;
    started_ = false;
    finished = std::move(feeder_);  // an input stopped by its WASAPIPROC left its feeder
  }
  // Destroying the old feeder joins it outside the lock, because an input feeder may itself take
  // mutex_ to stop the stream.
  finished.reset();
  // Neither side runs now: the stream is stopped and there is no feeder.
  ring_->Clear();
  inputRefused_.store(false);
  // Inputs have nothing to prefill, so only outputs wait, for at most 2 s, for the feeder's first
  // Feed.
  firstFillDone_.store(settings_.isInput);
  // The feeder's interval is the period in whole milliseconds, at least 1: 480 frames at 48000 Hz
  // is 10 ms.
  const DWORD periodMs = std::max<DWORD>(1, static_cast<DWORD>(periodFrames_ * 1000 / rate_));
  auto feeder = std::make_unique<DeviceUpdateThread>([this] { Feed(); }, [periodMs] { return periodMs; });
  // Without the lock: the WASAPIPROC may ask whether the device is started.
  const auto deadline = std::chrono::steady_clock::now() + kFirstFillTimeout;
  while (!firstFillDone_.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::lock_guard lock(mutex_);
  stream_->Start();  // on failure the local feeder is joined on the way out
  feeder_ = std::move(feeder);
  started_ = true;
}

void WasapiDevice::Stop() {
  // The feeder is joined after the lock is released. FeedInput takes mutex_ when its proc refuses,
  // so joining it under the lock could wait forever.
  if (OnFeederThread()) throw AudioError(BASS_ERROR_BUSY);
  std::unique_ptr<DeviceUpdateThread> feeder;
  {
    std::lock_guard lock(mutex_);
    feeder = StopLocked();
  }
  feeder.reset();
}

std::unique_ptr<DeviceUpdateThread> WasapiDevice::StopLocked() {
  started_ = false;
  if (stream_) stream_->Stop();
  return std::move(feeder_);
}

bool WasapiDevice::IsStarted() const {
  std::lock_guard lock(mutex_);
  // An input whose proc refused counts as stopped even before Start or Stop clears started_.
  return started_ && !inputRefused_.load();
}

BASS_WASAPI_INFO WasapiDevice::Info() const {
  BASS_WASAPI_INFO info{};
  info.initflags = settings_.flags;
  info.freq = rate_;
  info.chans = chans_;
  info.format = BASS_WASAPI_FORMAT_FLOAT;
  // The buffer length in bytes: a ring of 9600 samples reports 38400.
  info.buflen = static_cast<DWORD>(ring_->Capacity() * sizeof(float));
  info.volmax = 1.0f;
  return info;
}

void WasapiDevice::Play(float* samples, size_t frames) {
  const size_t wanted = frames * chans_;
  const size_t got = ring_->Read(samples, wanted);
  // An output short of fed samples plays silence for the rest of the block.
  std::fill(samples + got, samples + wanted, 0.0f);
}

void WasapiDevice::Capture(const float* samples, size_t frames) {
  // Only whole frames are written, and what does not fit is dropped: with 7 samples free and 2
  // channels, 3 frames are kept.
  const size_t fitting = std::min(frames, ring_->Writable() / chans_);
  ring_->Write(samples, fitting * chans_);
}

void WasapiDevice::Feed() {
  // Recorded so that Start and Stop can tell when they are called from the feeder itself.
  feederThreadId_.store(std::this_thread::get_id());
  if (settings_.isInput) {
    FeedInput();
  } else {
    FeedOutput();
  }
  // Set after every run, so Start's wait for the first fill ends as soon as the first run is over,
  // however much it fed.
  firstFillDone_.store(true);
}

void WasapiDevice::FeedOutput() {
  const size_t blockSamples = block_.size();
  // Asks the proc for one block at a time while a whole block still fits in the ring. A return of
  // ~0 is taken as nothing, and returns larger than the request are clamped to it.
  while (ring_->Writable() >= blockSamples) {
    const DWORD asked = static_cast<DWORD>(blockSamples * sizeof(float));
    DWORD given = settings_.proc(block_.data(), asked, settings_.user);
    if (given == ~DWORD{0}) given = 0;
    // Cut to whole frames: with stereo and 480-frame blocks of 3840 bytes, a return of 1000 bytes
    // gives 125 frames, or 250 samples.
    const size_t frames = std::min<size_t>(given, asked) / sizeof(float) / chans_;
    ring_->Write(block_.data(), frames * chans_);
    if (frames * chans_ < blockSamples) return;  // nothing more for now: try again next period
  }
}

void WasapiDevice::FeedInput() {
  while (!inputRefused_.load()) {
    const size_t got = ring_->Read(block_.data(), block_.size());
    if (got == 0) return;
    // Hands the proc up to one block at a time until the ring is empty. A zero return marks the
    // input refused and stops the stream, which IsStarted and Start then see.
    if (!settings_.proc(block_.data(), static_cast<DWORD>(got * sizeof(float)), settings_.user)) {
      inputRefused_.store(true);
      std::lock_guard lock(mutex_);
      if (stream_) stream_->Stop();  // the feeder itself stays until Start or Stop joins it
      return;
    }
  }
}

void WasapiDevice::OnEvent(DeviceStreamEvent event) {
  // Back only tells the caller; the device stays stopped until Start.
  if (event == DeviceStreamEvent::Back) {
    notify_(BASS_WASAPI_NOTIFY_ENABLED);
    return;
  }
  // The stream has stopped by itself. Its feeder idles (the ring stays full, or empty) until
  // Start, Stop or Free joins it: joining it here could race with a Start on another thread.
  {
    std::lock_guard lock(mutex_);
    started_ = false;
    if (stream_) stream_->Stop();
  }
  // Lost is reported as disabled and Failed as failure, both after the lock is released.
  notify_(event == DeviceStreamEvent::Lost ? BASS_WASAPI_NOTIFY_DISABLED : BASS_WASAPI_NOTIFY_FAIL);
}

}  // namespace audiolib
