/*
 * Keeps the process-wide set of WASAPI-style devices by catalog number. Init resolves a default
 * number, checks the catalog entry, and builds a WasapiDevice from the entry's mix format and the
 * caller's settings. The other calls work on the current device that devices_ keeps. Each device's
 * notifications pass through Notify, which adds the device number and calls the callback set by
 * SetNotify.
 */
#include "audiolib/devices/WasapiDevices.h"

#include <optional>

#include "audiolib/base/ErrorState.h"
#include "audiolib/devices/DeviceCatalog.h"
#include "audiolib/devices/VirtualDevices.h"

namespace audiolib {

WasapiDevices& WasapiDevices::Instance() {
  // Devices left initialised at exit close their streams from this object's destructor, so the
  // virtual sound system must outlive it: made first, it is destroyed last.
  VirtualDevices::Instance();
  static WasapiDevices devices;
  return devices;
}

// Non-negative numbers pass through unchecked, and Init looks them up. For a default, the catalog
// is scanned until it throws, and the first default device of the wanted direction is chosen, else
// the first of that direction. With [output, input (default), output (default)], the default
// output is 2; with no defaults it would be 0.
DWORD WasapiDevices::ResolveDefault(int device) {
  if (device >= 0) return static_cast<DWORD>(device);
  if (device != kDefaultOutput && device != kDefaultInput) throw AudioError(BASS_ERROR_DEVICE);
  const DWORD wantedInput = device == kDefaultInput ? BASS_DEVICE_INPUT : 0;
  std::optional<DWORD> first;
  for (DWORD i = 0;; ++i) {
    BASS_WASAPI_DEVICEINFO info;
    try {
      info = DeviceCatalog::Instance().Wasapi(i);
    } catch (const AudioError&) {
      break;
    }
    if ((info.flags & BASS_DEVICE_INPUT) != wantedInput) continue;
    if ((info.flags & BASS_DEVICE_DEFAULT) != 0) return i;
    if (!first) first = i;
  }
  if (!first) throw AudioError(BASS_ERROR_DEVICE);
  return *first;
}

void WasapiDevices::Init(int device, DWORD freq, DWORD chans, DWORD flags, float bufferSeconds,
                         float periodSeconds, WASAPIPROC* proc, void* user) {
  // The arguments are checked, the device is resolved, and the number is checked as not
  // initialised before any stream is opened. So a failure leaves the registry unchanged, and an
  // already open number is never opened twice.
  if (proc == nullptr || bufferSeconds < 0 || periodSeconds < 0) throw AudioError(BASS_ERROR_ILLPARAM);
  const DWORD number = ResolveDefault(device);
  const BASS_WASAPI_DEVICEINFO info = DeviceCatalog::Instance().Wasapi(number);
  if ((info.flags & BASS_DEVICE_ENABLED) == 0) throw AudioError(BASS_ERROR_DEVICE);
  devices_.ThrowIfInitialised(number);
  WasapiSettings settings;
  settings.deviceId = info.id;
  settings.isInput = (info.flags & BASS_DEVICE_INPUT) != 0;
  settings.freq = freq;
  settings.chans = chans;
  settings.flags = flags;
  settings.bufferSeconds = bufferSeconds;
  settings.periodSeconds = periodSeconds;
  settings.proc = proc;
  settings.user = user;
  settings.mixRate = info.mixfreq;
  settings.mixChannels = info.mixchans;
  // The callback sends this device's number with each notification.
  auto opened = std::make_shared<WasapiDevice>(settings, [this, number](DWORD notify) { Notify(notify, number); });
  devices_.Add(number, std::move(opened));
}

// Removes the current device from the registry and stops its stream.
void WasapiDevices::FreeCurrent() { devices_.TakeCurrent()->Stop(); }

void WasapiDevices::Select(DWORD device) {
  DeviceCatalog::Instance().Wasapi(device);  // throws DEVICE past the end of the list
  devices_.Select(device);
}

int WasapiDevices::Current() const { return devices_.Current(); }

bool WasapiDevices::IsInitialised(DWORD device) const { return devices_.IsInitialised(device); }

std::shared_ptr<WasapiDevice> WasapiDevices::CurrentDevice() const { return devices_.CurrentDevice(); }

void WasapiDevices::SetNotify(WASAPINOTIFYPROC* proc, void* user) { devices_.SetNotify(proc, user); }

// The target is read on every call, so SetNotify affects later notifications, and notifications
// are dropped while no callback is set.
void WasapiDevices::Notify(DWORD notify, DWORD device) {
  const auto [proc, user] = devices_.NotifyTarget();
  if (proc != nullptr) proc(notify, device, user);
}

}  // namespace audiolib
