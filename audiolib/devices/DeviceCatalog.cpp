/*
 * Builds numbered lists of outputs, inputs, WASAPI-style endpoints and ASIO-style drivers from one
 * back end's inventory, and hands out BASS-style info records by index. Every lookup goes through
 * At. Under the mutex, At refills the lists when they were never filled or when the
 * virtual-devices setting has changed since the last fill. Names and ids are interned, so the
 * const char* fields of returned records point at stored copies that Fill does not remove.
 */
#include "audiolib/devices/DeviceCatalog.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "audiolib/devices/Devices.h"
#include "audiolib/base/ErrorState.h"
#include "audiolib/devices/PortAudioBackend.h"
#include "audiolib/devices/VirtualDeviceBackend.h"
#include "audiolib/devices/WasapiDevices.h"

namespace audiolib {

namespace {

constexpr const char* kVirtualDevicesVariable = "TONESENTRY_VIRTUAL_DEVICES";

std::optional<std::string> VirtualDevicesSetting() {
  // The variable is read on every lookup, so changing it between calls rebuilds the lists. Because
  // the setting is an optional, unset and set-to-empty compare as different.
  const char* value = std::getenv(kVirtualDevicesVariable);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::unique_ptr<DeviceBackend> MakeBackend(const std::optional<std::string>& virtualSetting) {
  if (virtualSetting) return std::make_unique<VirtualDeviceBackend>(*virtualSetting);
  return std::make_unique<PortAudioBackend>();
}

// The devices of one direction with the default first (the first one when none is marked).
std::vector<DeviceDescription> DefaultFirst(const std::vector<DeviceDescription>& devices, bool inputs) {
  std::vector<DeviceDescription> chosen;
  std::copy_if(devices.begin(), devices.end(), std::back_inserter(chosen),
               [inputs](const DeviceDescription& d) { return d.isInput == inputs; });
  const auto marked = std::find_if(chosen.begin(), chosen.end(),
                                   [](const DeviceDescription& d) { return d.isDefault; });
  // Only the first marked device moves to the front; the others keep their order, so [A, B*, C]
  // becomes [B, A, C]. The loop below then leaves exactly the first entry marked, which also marks
  // the first one when none was.
  if (marked != chosen.end()) std::rotate(chosen.begin(), marked, marked + 1);
  for (size_t i = 0; i < chosen.size(); ++i) chosen[i].isDefault = i == 0;
  return chosen;
}

DWORD FlagsOf(const DeviceDescription& device) {
  DWORD flags = 0;
  if (device.isEnabled) flags |= BASS_DEVICE_ENABLED;
  if (device.isDefault) flags |= BASS_DEVICE_DEFAULT;
  if (device.isLoopback) flags |= BASS_DEVICE_LOOPBACK;
  if (device.isInput) flags |= BASS_DEVICE_INPUT;
  return flags;
}

}  // namespace

DeviceCatalog& DeviceCatalog::Instance() {
  static DeviceCatalog catalog;
  return catalog;
}

BASS_DEVICEINFO DeviceCatalog::Output(DWORD device) {
  const Entry entry = At(&DeviceCatalog::outputs_, device);
  // The INIT flag is worked out on each call from Devices, not stored in the entry. This relies on
  // the catalog number being the same number Devices keys its outputs by.
  const DWORD init = Devices::Instance().IsInitialised(static_cast<int>(device)) ? BASS_DEVICE_INIT : 0;
  return {entry.name, entry.id, entry.flags | init};
}

DeviceCatalog::Format DeviceCatalog::OutputFormat(DWORD device) {
  const Entry entry = At(&DeviceCatalog::outputs_, device);
  return {entry.mixRate, entry.mixChannels};
}

BASS_DEVICEINFO DeviceCatalog::Input(DWORD device) {
  const Entry entry = At(&DeviceCatalog::inputs_, device);
  return {entry.name, entry.id, entry.flags};
}

BASS_WASAPI_DEVICEINFO DeviceCatalog::Wasapi(DWORD device) {
  const Entry entry = At(&DeviceCatalog::wasapi_, device);
  // As for outputs, the INIT flag comes live from WasapiDevices for the same number.
  const DWORD init = WasapiDevices::Instance().IsInitialised(device) ? BASS_DEVICE_INIT : 0;
  return {entry.name, entry.id, entry.flags | init, entry.mixRate, entry.mixChannels};
}

BASS_ASIO_DEVICEINFO DeviceCatalog::Asio(DWORD device) {
  const Entry entry = At(&DeviceCatalog::asio_, device);
  return {entry.name, entry.id};
}

// The pointer to member picks the list, so locking, refreshing and the bounds check are shared by
// every lookup. A copy is returned so the caller holds nothing once the lock is released. Any
// index at or past the end throws DEVICE.
DeviceCatalog::Entry DeviceCatalog::At(const std::vector<Entry> DeviceCatalog::*list, DWORD device) {
  std::lock_guard lock(mutex_);
  RefreshIfNeeded();
  const std::vector<Entry>& entries = this->*list;
  if (device >= entries.size()) throw AudioError(BASS_ERROR_DEVICE);
  return entries[device];
}

void DeviceCatalog::RefreshIfNeeded() {
  std::optional<std::string> setting = VirtualDevicesSetting();
  if (filled_ && setting == filledWith_) return;
  // A back end is made for each refill and dropped once it has enumerated.
  Fill(MakeBackend(setting)->Enumerate());
  filledWith_ = std::move(setting);
  filled_ = true;
}

void DeviceCatalog::Fill(const DeviceInventory& inventory) {
  // Output 0 is always the no-sound device, so real outputs are numbered from 1; inputs have no
  // such entry and start at 0.
  outputs_.assign({Entry{Intern("No sound"), Intern(""), BASS_DEVICE_ENABLED, 0, 0}});
  for (const DeviceDescription& device : DefaultFirst(inventory.regular, false)) {
    outputs_.push_back(MakeEntry(device));
  }
  inputs_.clear();
  for (const DeviceDescription& device : DefaultFirst(inventory.regular, true)) {
    inputs_.push_back(MakeEntry(device));
  }
  std::vector<DeviceDescription> endpoints = inventory.wasapi;
  // Outputs come before inputs, each keeping the back end's order. This list is not reordered to
  // put the default first.
  std::stable_partition(endpoints.begin(), endpoints.end(),
                        [](const DeviceDescription& d) { return !d.isInput; });
  wasapi_.clear();
  for (const DeviceDescription& device : endpoints) wasapi_.push_back(MakeEntry(device));
  asio_.clear();
  // A driver serves both directions; a back end that reports one entry per direction lists it once.
  std::set<std::string> drivers;
  for (const DeviceDescription& device : inventory.asio) {
    // The first entry for each id wins; later entries with the same id are dropped.
    if (drivers.insert(device.id).second) asio_.push_back(MakeEntry(device));
  }
}

DeviceCatalog::Entry DeviceCatalog::MakeEntry(const DeviceDescription& device) {
  return {Intern(device.name), Intern(device.id), FlagsOf(device), device.mixRate,
          device.mixChannels};
}

// Each distinct text is stored once, and repeated names share the same pointer.
const char* DeviceCatalog::Intern(const std::string& text) { return texts_.insert(text).first->c_str(); }

}  // namespace audiolib
