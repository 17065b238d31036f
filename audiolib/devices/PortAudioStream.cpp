/*
 * Implements DeviceStream over a PortAudio float stream in one direction. The constructor
 * initialises PortAudio, finds the device by name in the layer's host API, may adapt an input's
 * format, opens the stream stopped and then starts a watch thread. Start, Stop and the queries
 * share mutex_ with that thread, which reopens a stream that stopped by itself and reports Failed,
 * Lost or Back with mutex_ released. The watch thread takes PortAudioMutex() while already holding
 * mutex_.
 */
#include "audiolib/devices/PortAudioStream.h"

#include <portaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "audiolib/base/ErrorState.h"
#include "audiolib/devices/PortAudioLibrary.h"

namespace audiolib {

namespace {

// The watch thread's check interval, and its retry interval for opening a lost device.
constexpr auto kWatchInterval = std::chrono::milliseconds(100);
constexpr auto kReopenInterval = std::chrono::milliseconds(500);

// Every error without a closer BASS code becomes BASS_ERROR_DRIVER.
int ErrorCodeOf(PaError error) {
  switch (error) {
    case paInvalidSampleRate:
      return BASS_ERROR_FREQ;
    case paInvalidChannelCount:
    case paSampleFormatNotSupported:
      return BASS_ERROR_FORMAT;
    case paDeviceUnavailable:
      return BASS_ERROR_BUSY;
    case paInvalidDevice:
      return BASS_ERROR_DEVICE;
    default:
      return BASS_ERROR_DRIVER;
  }
}

// A host API that isn't available yields a negative index, which FindDevice turns into paNoDevice.
PaHostApiIndex HostApiOf(DeviceLayer layer) {
  switch (layer) {
    case DeviceLayer::WasapiStyle:
      return Pa_HostApiTypeIdToHostApiIndex(paALSA);
    case DeviceLayer::AsioStyle:
      return Pa_HostApiTypeIdToHostApiIndex(paJACK);
    case DeviceLayer::Regular:
      break;
  }
  return Pa_GetDefaultHostApi();
}

// The PortAudio device the request names, or paNoDevice. Caller holds PortAudioMutex().
PaDeviceIndex FindDevice(const DeviceStreamRequest& request) {
  const PaHostApiIndex hostApi = HostApiOf(request.layer);
  const PaHostApiInfo* api = hostApi >= 0 ? Pa_GetHostApiInfo(hostApi) : nullptr;
  if (api == nullptr) return paNoDevice;
  const bool isInput = request.direction == StreamDirection::Input;
  // An empty id means the host API's default device for the direction, which may itself be
  // paNoDevice.
  if (request.deviceId.empty()) return isInput ? api->defaultInputDevice : api->defaultOutputDevice;
  // Otherwise the first device of this host API with exactly that name and channels in the wanted
  // direction.
  for (int i = 0; i < api->deviceCount; ++i) {
    const PaDeviceIndex index = Pa_HostApiDeviceIndexToDeviceIndex(hostApi, i);
    const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
    if (info == nullptr || request.deviceId != info->name) continue;
    if ((isInput ? info->maxInputChannels : info->maxOutputChannels) > 0) return index;
  }
  return paNoDevice;
}

class PortAudioStream : public DeviceStream {
 public:
  // A failed open calls Pa_Terminate to balance the initialisation before throwing; the watch
  // thread starts only once the stream is open.
  PortAudioStream(const DeviceStreamRequest& request, DeviceStreamCallbacks callbacks)
      : request_(request), callbacks_(std::move(callbacks)), sampleRate_(request.sampleRate), channels_(request.channels) {
    std::lock_guard portAudio(PortAudioMutex());
    if (!InitializePortAudio()) throw AudioError(BASS_ERROR_DRIVER);
    if (request_.acceptDeviceFormat && request_.direction == StreamDirection::Input) ChooseInputFormat();
    const PaError error = Open();
    if (error != paNoError) {
      Pa_Terminate();
      throw AudioError(ErrorCodeOf(error));
    }
    watch_ = std::thread([this] { Watch(); });
  }

  // The watch thread is joined before the stream is closed, so it can't reopen or report
  // meanwhile.
  ~PortAudioStream() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    watch_.join();
    std::lock_guard portAudio(PortAudioMutex());
    Close();
    Pa_Terminate();
  }

  // Throws BASS_ERROR_DEVICE while lost or with no stream open; a second Start does nothing.
  void Start() override {
    std::lock_guard lock(mutex_);
    if (lost_ || stream_ == nullptr) throw AudioError(BASS_ERROR_DEVICE);
    if (started_) return;
    const PaError error = Pa_StartStream(stream_);
    if (error != paNoError) throw AudioError(ErrorCodeOf(error));
    started_ = true;
  }

  void Stop() override {
    std::lock_guard lock(mutex_);
    if (!started_) return;
    // Clearing started_ keeps the watch thread from taking the stopped stream for a failure.
    started_ = false;
    Pa_AbortStream(stream_);
  }

  bool IsStarted() const override {
    std::lock_guard lock(mutex_);
    return started_;
  }

  bool IsLost() const override {
    std::lock_guard lock(mutex_);
    return lost_;
  }

  DWORD SampleRate() const override { return sampleRate_; }
  DWORD Channels() const override { return channels_; }

  // PortAudio gives seconds; 0 with no stream or no info.
  double LatencyMs() const override {
    std::lock_guard lock(mutex_);
    const PaStreamInfo* info = stream_ != nullptr ? Pa_GetStreamInfo(stream_) : nullptr;
    if (info == nullptr) return 0;
    const bool isInput = request_.direction == StreamDirection::Input;
    return 1000.0 * (isInput ? info->inputLatency : info->outputLatency);
  }

 private:
  using Lock = std::unique_lock<std::mutex>;

  // Never asks PortAudio to stop, so a stream that ends without Stop is left for the watch thread
  // to notice.
  static int Callback(const void* input, void* output, unsigned long frames,
                      const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* self) {
    auto* stream = static_cast<PortAudioStream*>(self);
    // An input's samples are handed over read-only by contract; PortAudio's buffer stays its own.
    float* samples = stream->request_.direction == StreamDirection::Input
                         ? const_cast<float*>(static_cast<const float*>(input))
                         : static_cast<float*>(output);
    stream->callbacks_.process(samples, frames);
    return paContinue;
  }

  PaStreamParameters Parameters(PaDeviceIndex device, const PaDeviceInfo& info, DWORD channels) const {
    const bool isInput = request_.direction == StreamDirection::Input;
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = static_cast<int>(channels);
    parameters.sampleFormat = paFloat32;
    parameters.suggestedLatency = isInput ? info.defaultLowInputLatency : info.defaultLowOutputLatency;
    return parameters;
  }

  // Picks the input format to open: the asked one when the device takes it, else at most the
  // device's channels and, when the device refuses the asked rate, its own default rate. Channel
  // counts above the device's are never tried (the ALSA host API reports each refusal on standard
  // error). Leaves the asked format when nothing fits, so opening fails with the reason. Caller
  // holds PortAudioMutex().
  void ChooseInputFormat() {
    const PaDeviceIndex device = FindDevice(request_);
    const PaDeviceInfo* info = device != paNoDevice ? Pa_GetDeviceInfo(device) : nullptr;
    if (info == nullptr || info->maxInputChannels < 1) return;
    // E.g. asking 48000 Hz stereo of a mono device with default rate 44100 opens one channel at
    // 48000 if supported, else at 44100.
    const DWORD channels = std::min<DWORD>(request_.channels, static_cast<DWORD>(info->maxInputChannels));
    const PaStreamParameters parameters = Parameters(device, *info, channels);
    for (const double rate : {static_cast<double>(request_.sampleRate), info->defaultSampleRate}) {
      // A default rate below 1 is skipped.
      if (rate < 1 || Pa_IsFormatSupported(&parameters, nullptr, rate) != paFormatIsSupported) continue;
      channels_ = channels;
      sampleRate_ = static_cast<DWORD>(rate);
      return;
    }
  }

  // Opens stream_ (stopped) at the chosen format. Caller holds PortAudioMutex().
  PaError Open() {
    const PaDeviceIndex device = FindDevice(request_);
    // A device no longer listed gives paInvalidDevice, mapped to BASS_ERROR_DEVICE.
    if (device == paNoDevice) return paInvalidDevice;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    const bool isInput = request_.direction == StreamDirection::Input;
    const PaStreamParameters parameters = Parameters(device, *info, channels_);
    // 0 lets PortAudio choose the buffer size.
    const unsigned long period =
        request_.periodFrames != 0 ? request_.periodFrames : paFramesPerBufferUnspecified;
    // No dither: a device that takes integers gets the samples rounded, not noise added to them.
    return Pa_OpenStream(&stream_, isInput ? &parameters : nullptr, isInput ? nullptr : &parameters,
                         sampleRate_, period, paDitherOff, &PortAudioStream::Callback, this);
  }

  // Caller holds PortAudioMutex().
  void Close() {
    // Aborting first ends a running stream at once, dropping queued buffers; a null stream_, as
    // after a failed reopen, is skipped.
    if (stream_ == nullptr) return;
    Pa_AbortStream(stream_);
    Pa_CloseStream(stream_);
    stream_ = nullptr;
  }

  // Runs on the watch thread with mutex_ held, so no Start or Stop interleaves; the new stream
  // keeps the chosen format and is left stopped.
  bool Reopen() {
    std::lock_guard portAudio(PortAudioMutex());
    Close();
    const PaError error = Open();
    if (error != paNoError) stream_ = nullptr;
    return error == paNoError;
  }

  // Pa_IsStreamActive != 1 covers both a stopped stream and an error result. A stream reopened
  // after failing stays stopped, so the owner must call Start again.
  void Watch() {
    Lock lock(mutex_);
    while (!stopping_) {
      wake_.wait_for(lock, lost_ ? kReopenInterval : kWatchInterval, [this] { return stopping_; });
      if (stopping_) break;
      if (lost_) {
        if (!Reopen()) continue;
        lost_ = false;
        Tell(lock, DeviceStreamEvent::Back);
      } else if (started_ && Pa_IsStreamActive(stream_) != 1) {
        started_ = false;
        lost_ = !Reopen();
        Tell(lock, lost_ ? DeviceStreamEvent::Lost : DeviceStreamEvent::Failed);
      }
    }
  }

  // mutex_ is dropped around the callback so the owner can call Start, Stop or the queries from
  // it; the loop rechecks stopping_ afterwards.
  void Tell(Lock& lock, DeviceStreamEvent event) {
    if (!callbacks_.onEvent) return;
    lock.unlock();
    callbacks_.onEvent(event);
    lock.lock();
  }

  const DeviceStreamRequest request_;
  const DeviceStreamCallbacks callbacks_;
  // The format opened (and reopened after a loss); set once, under PortAudioMutex() in the constructor.
  DWORD sampleRate_;
  DWORD channels_;
  mutable std::mutex mutex_;  // guards everything below
  PaStream* stream_ = nullptr;
  bool started_ = false;
  bool lost_ = false;
  bool stopping_ = false;
  std::condition_variable wake_;
  std::thread watch_;
};

}  // namespace

// Throws AudioError when PortAudio can't be initialised or the stream can't be opened.
std::unique_ptr<DeviceStream> OpenPortAudioStream(const DeviceStreamRequest& request,
                                                  DeviceStreamCallbacks callbacks) {
  return std::make_unique<PortAudioStream>(request, std::move(callbacks));
}

}  // namespace audiolib
