/*
 * Opens virtual streams: it resolves the device from the list that the environment variable
 * describes, fits and checks the request against that device, and builds the shared core that the
 * VirtualDevices registry runs. The returned stream only forwards Start, Stop and queries to the
 * registry. On destruction it unregisters its core and then marks it closed under the core's
 * eventMutex.
 */
#include "audiolib/devices/VirtualStream.h"

#include <algorithm>
#include <cstdlib>

#include "audiolib/base/ErrorState.h"
#include "audiolib/devices/VirtualDeviceBackend.h"
#include "audiolib/devices/VirtualDevices.h"

namespace audiolib {

namespace {

constexpr DWORD kLowestRate = 1000;
constexpr DWORD kHighestRate = 384000;
constexpr DWORD kDefaultPeriodMs = 10;

// Any layer not listed here falls through to the regular list.
const std::vector<DeviceDescription>& LayerList(const DeviceInventory& inventory, DeviceLayer layer) {
  switch (layer) {
    case DeviceLayer::WasapiStyle:
      return inventory.wasapi;
    case DeviceLayer::AsioStyle:
      return inventory.asio;
    case DeviceLayer::Regular:
      break;
  }
  return inventory.regular;
}

// The listed device the request names (ASIO-style devices serve both directions).
DeviceDescription FindDevice(const DeviceStreamRequest& request) {
  // The list is read and parsed again on each open, so a change to the environment variable
  // applies to the next stream.
  const char* setting = std::getenv("TONESENTRY_VIRTUAL_DEVICES");
  const DeviceInventory inventory = VirtualDeviceBackend(setting ? setting : "").Enumerate();
  std::vector<DeviceDescription> candidates;
  const bool wantsInput = request.direction == StreamDirection::Input;
  for (const DeviceDescription& device : LayerList(inventory, request.layer)) {
    // ASIO-style devices match either direction; other layers match only devices of the requested
    // direction.
    if (request.layer == DeviceLayer::AsioStyle || device.isInput == wantsInput) {
      candidates.push_back(device);
    }
  }
  auto found = std::find_if(candidates.begin(), candidates.end(), [&](const DeviceDescription& d) {
    return request.deviceId.empty() ? d.isDefault : d.id == request.deviceId;
  });
  // With no id given, the first default device of that direction is used, or else the first
  // candidate. An id that is not listed fails with DEVICE, as does a disabled device.
  if (found == candidates.end() && request.deviceId.empty() && !candidates.empty()) {
    found = candidates.begin();
  }
  if (found == candidates.end() || !found->isEnabled) throw AudioError(BASS_ERROR_DEVICE);
  return *found;
}

class VirtualStream : public DeviceStream {
 public:
  explicit VirtualStream(std::shared_ptr<VirtualStreamCore> core) : core_(std::move(core)) {}

  // Unregisters first so no new event can be started for this stream, then waits on eventMutex for
  // any onEvent in progress before marking the core closed.
  ~VirtualStream() override {
    VirtualDevices::Instance().Unregister(core_);
    std::lock_guard events(core_->eventMutex);
    core_->closed = true;
  }

  void Start() override { VirtualDevices::Instance().Start(*core_); }
  void Stop() override { VirtualDevices::Instance().Stop(*core_); }
  bool IsStarted() const override { return VirtualDevices::Instance().IsStarted(*core_); }
  bool IsLost() const override { return VirtualDevices::Instance().IsLost(core_->request.deviceId); }
  DWORD SampleRate() const override { return core_->request.sampleRate; }
  DWORD Channels() const override { return core_->request.channels; }
  double LatencyMs() const override { return 0; }

 private:
  std::shared_ptr<VirtualStreamCore> core_;
};

// The request as the device can run it: an input that accepts the device's format gets at most the
// device's channels, and a fixed-rate device's rate.
DeviceStreamRequest Adapted(const DeviceDescription& device, DeviceStreamRequest request) {
  // Only inputs that accept the device's format are changed. For example, an input asking for 6
  // channels at 44100 Hz on a 2-channel device fixed at 48000 Hz opens with 2 channels at 48000
  // Hz. An output asking for 44100 Hz on that device fails with FREQ below.
  if (!request.acceptDeviceFormat || request.direction != StreamDirection::Input) return request;
  if (request.channels > device.mixChannels) request.channels = device.mixChannels;
  if (device.onlyMixRate) request.sampleRate = device.mixRate;
  return request;
}

std::unique_ptr<DeviceStream> OpenStreamOn(const DeviceDescription& device, const DeviceStreamRequest& asked,
                                           DeviceStreamCallbacks callbacks) {
  const DeviceStreamRequest request = Adapted(device, asked);
  if (request.sampleRate < kLowestRate || request.sampleRate > kHighestRate ||
      (device.onlyMixRate && request.sampleRate != device.mixRate)) {
    throw AudioError(BASS_ERROR_FREQ);
  }
  if (request.channels == 0 || request.channels > device.mixChannels) throw AudioError(BASS_ERROR_FORMAT);
  auto core = std::make_shared<VirtualStreamCore>();
  core->request = request;
  core->request.deviceId = device.id;
  core->callbacks = std::move(callbacks);
  // The default period is 10 ms of frames: 480 at 48000 Hz, 441 at 44100 Hz and 10 at 1000 Hz, and
  // never below 1.
  core->periodFrames = request.periodFrames != 0 ? request.periodFrames
                                                 : std::max<DWORD>(1, request.sampleRate * kDefaultPeriodMs / 1000);
  core->block.assign(static_cast<size_t>(core->periodFrames) * request.channels, 0.0f);
  // Register may throw DEVICE or BUSY, in which case the core is dropped and no stream is
  // returned.
  VirtualDevices::Instance().Register(core);
  return std::make_unique<VirtualStream>(std::move(core));
}

}  // namespace

std::unique_ptr<DeviceStream> OpenVirtualStream(const DeviceStreamRequest& request,
                                                DeviceStreamCallbacks callbacks) {
  return OpenStreamOn(FindDevice(request), request, std::move(callbacks));
}

std::unique_ptr<DeviceStream> OpenNoSoundStream(const DeviceStreamRequest& request,
                                                DeviceStreamCallbacks callbacks) {
  DeviceDescription device;
  device.id = kNoSoundDeviceId;
  // The device's channel count is the request's own, so only zero channels fails the channel
  // check.
  device.mixChannels = request.channels;
  return OpenStreamOn(device, request, std::move(callbacks));
}

}  // namespace audiolib
