/*
 * Looks up an ASIO-style driver's channel counts and default rate, either in the virtual back
 * end's inventory or among PortAudio's JACK devices, and checks a requested rate against what was
 * found. Find picks the source with UsesVirtualDevices. Both lookups throw AudioError(DEVICE) when
 * no entry matches.
 */
#include "audiolib/devices/AsioDriverInfo.h"

#include <portaudio.h>

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "audiolib/base/ErrorState.h"
#include "audiolib/devices/DeviceStream.h"
#include "audiolib/devices/PortAudioLibrary.h"
#include "audiolib/devices/VirtualDeviceBackend.h"

namespace audiolib {

namespace {

// The inclusive bounds, in Hz, that CheckRate accepts for any driver.
constexpr double kLowestRate = 1000;
constexpr double kHighestRate = 384000;

AsioDriverInfo FindVirtual(const std::string& driverId) {
  // The inventory is enumerated again on every lookup. An entry with the matching id that is
  // disabled is passed over, so it fails the same way as a missing one.
  const char* setting = std::getenv("TONESENTRY_VIRTUAL_DEVICES");
  const DeviceInventory inventory = VirtualDeviceBackend(setting ? setting : "").Enumerate();
  for (const DeviceDescription& device : inventory.asio) {
    if (device.id != driverId || !device.isEnabled) continue;
    return {device.mixChannels, device.mixChannels, device.mixRate, false};
  }
  throw AudioError(BASS_ERROR_DEVICE);
}

AsioDriverInfo FindJack(const std::string& driverId) {
  // PortAudio is initialised under the shared mutex, and the guard below terminates it on every
  // way out, return or throw. Each lookup is therefore one complete initialise and terminate pair.
  std::lock_guard lock(PortAudioMutex());
  if (!InitializePortAudio()) throw AudioError(BASS_ERROR_DEVICE);
  struct Termination {
    ~Termination() { Pa_Terminate(); }
  } termination;
  const PaHostApiIndex hostApi = Pa_HostApiTypeIdToHostApiIndex(paJACK);
  const PaHostApiInfo* api = hostApi >= 0 ? Pa_GetHostApiInfo(hostApi) : nullptr;
  // When the JACK host API is missing, api is null and the loop runs zero times, ending in DEVICE.
  for (int i = 0; api != nullptr && i < api->deviceCount; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(Pa_HostApiDeviceIndexToDeviceIndex(hostApi, i));
    if (info == nullptr || driverId != info->name) continue;
    return {static_cast<DWORD>(info->maxInputChannels), static_cast<DWORD>(info->maxOutputChannels),
            static_cast<DWORD>(info->defaultSampleRate), true};
  }
  throw AudioError(BASS_ERROR_DEVICE);
}

}  // namespace

AsioDriverInfo AsioDriverInfo::Find(const std::string& driverId) {
  return UsesVirtualDevices() ? FindVirtual(driverId) : FindJack(driverId);
}

void AsioDriverInfo::CheckRate(double rateHz) const {
  // A NaN or infinite rate fails here before any comparison is made.
  if (!std::isfinite(rateHz) || rateHz < kLowestRate || rateHz > kHighestRate) throw AudioError(BASS_ERROR_FORMAT);
  // With a fixed rate, the request rounded to the nearest Hz must equal it. For a 48000 driver,
  // 48000.4 passes but 48000.6 rounds to 48001 and fails.
  if (fixedRate && std::lround(rateHz) != static_cast<long>(rate)) throw AudioError(BASS_ERROR_FORMAT);
}

}  // namespace audiolib
