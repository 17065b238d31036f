/*
 * Keeps the output devices the library has initialised, keyed by catalog number, plus a current
 * device held separately for each thread and set by Init and Select. Init opens the device through
 * Open without holding mutex_ and only then registers it, so a second Init of the same number
 * racing it fails with ALREADY. Output hands out shared pointers, so a device freed meanwhile
 * lives on until its last holder drops it. The no-sound number opens without any catalog lookup.
 */
#include "audiolib/devices/Devices.h"

#include "audiolib/base/Config.h"
#include "audiolib/base/ErrorState.h"
#include "audiolib/devices/DeviceCatalog.h"
#include "audiolib/devices/PortAudioLibrary.h"
#include "audiolib/devices/VirtualDevices.h"

namespace audiolib {

namespace {

// Each thread starts on the no-sound device and changes only its own current device.
thread_local int currentDevice = Devices::kNoSound;

constexpr DWORD kNoSoundRate = 48000;
constexpr DWORD kStereo = 2;

// A one-channel device opens mono; every other count opens stereo, so 6 gives 2.
DWORD ChannelsFor(DWORD deviceChannels) { return deviceChannels == 1 ? 1 : kStereo; }

}  // namespace

Devices& Devices::Instance() {
  static Devices devices;
  return devices;
}

Devices::Devices() {
  // Made first so that they are destroyed after the devices that use them at exit.
  Config::Instance();
  VirtualDevices::Instance();
  PortAudioMutex();
}

Devices::~Devices() {
  std::map<int, std::shared_ptr<OutputDevice>> outputs;
  {
    std::lock_guard lock(mutex_);
    // The devices are destroyed after the lock is released, when the local map goes out of scope.
    outputs.swap(outputs_);
  }
}

std::unique_ptr<OutputDevice> Devices::Open(int device, DWORD sampleRate) {
  DeviceStreamRequest request;
  if (device == kNoSound) {
    // A rate of 0 means the device's own rate; for no-sound that is 48000.
    request.sampleRate = sampleRate != 0 ? sampleRate : kNoSoundRate;
    request.channels = kStereo;
    return std::make_unique<OutputDevice>(request, true);
  }
  const BASS_DEVICEINFO info = DeviceCatalog::Instance().Output(static_cast<DWORD>(device));
  // A disabled device is refused with DEVICE before anything is opened.
  if ((info.flags & BASS_DEVICE_ENABLED) == 0) throw AudioError(BASS_ERROR_DEVICE);
  const DeviceCatalog::Format format = DeviceCatalog::Instance().OutputFormat(static_cast<DWORD>(device));
  request.deviceId = info.driver;
  request.channels = ChannelsFor(format.channels);
  request.sampleRate = sampleRate != 0 ? sampleRate : format.sampleRate;
  try {
    return std::make_unique<OutputDevice>(request, false);
  } catch (const AudioError& error) {
    // The open is retried once at the device's own rate, only when the requested rate was refused
    // with FREQ and differs from it. For example, 44100 refused on a 48000 device reopens at
    // 48000.
    if (error.code() != BASS_ERROR_FREQ || request.sampleRate == format.sampleRate) throw;
  }
  request.sampleRate = format.sampleRate;
  return std::make_unique<OutputDevice>(request, false);
}

void Devices::Init(int device, DWORD sampleRate, DWORD) {
  // -1 stands for the default output.
  if (device == -1) device = kDefaultOutput;
  if (device < 0) throw AudioError(BASS_ERROR_DEVICE);
  // This early check saves opening a device that is already open; a race past it is caught at the
  // emplace below.
  if (IsInitialised(device)) throw AudioError(BASS_ERROR_ALREADY);
  std::shared_ptr<OutputDevice> output = Open(device, sampleRate);
  std::lock_guard lock(mutex_);
  // Another thread may have opened it meanwhile; the copy just opened then goes.
  if (!outputs_.emplace(device, std::move(output)).second) throw AudioError(BASS_ERROR_ALREADY);
  currentDevice = device;
}

void Devices::FreeCurrent() {
  std::shared_ptr<OutputDevice> output;
  {
    std::lock_guard lock(mutex_);
    const auto found = outputs_.find(currentDevice);
    if (found == outputs_.end()) throw AudioError(BASS_ERROR_INIT);
    // Freeing is refused with BUSY when the device's IsUpdateThread reports the calling thread.
    // The device is released after the lock, when the local pointer goes out of scope.
    if (found->second->IsUpdateThread()) throw AudioError(BASS_ERROR_BUSY);
    output = std::move(found->second);
    outputs_.erase(found);
  }
}

void Devices::Select(DWORD device) {
  const int wanted = static_cast<int>(device);
  // A number too large for int becomes negative here and is refused.
  if (wanted < 0) throw AudioError(BASS_ERROR_DEVICE);
  // No-sound can be selected without Init. An unknown number throws DEVICE from the catalog; a
  // listed but uninitialised one throws INIT.
  if (wanted != kNoSound && !IsInitialised(wanted)) {
    DeviceCatalog::Instance().Output(device);  // DEVICE when there is no such device
    throw AudioError(BASS_ERROR_INIT);
  }
  currentDevice = wanted;
}

int Devices::Current() const { return currentDevice; }

bool Devices::IsInitialised(int device) const {
  std::lock_guard lock(mutex_);
  return outputs_.count(device) != 0;
}

std::shared_ptr<OutputDevice> Devices::Output(int device) const {
  std::lock_guard lock(mutex_);
  const auto found = outputs_.find(device);
  if (found == outputs_.end()) throw AudioError(BASS_ERROR_INIT);
  return found->second;
}

}  // namespace audiolib
