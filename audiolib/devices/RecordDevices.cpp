/*
 * Tracks which inputs are initialised, by number, with each one's driver id, and the channel
 * handles recorded on each, all under mutex_; the current input is kept per thread. Init adds and
 * selects an input, Select switches to an initialised one, and FreeCurrent drops the current one
 * and frees its channels.
 */
#include "audiolib/devices/RecordDevices.h"

#include "audiolib/base/ErrorState.h"
#include "audiolib/base/HandleHooks.h"
#include "audiolib/devices/DeviceCatalog.h"

namespace audiolib {

namespace {
// Starts as kNone on each thread.
thread_local int currentInput = RecordDevices::kNone;
}

RecordDevices& RecordDevices::Instance() {
  static RecordDevices devices;
  return devices;
}

void RecordDevices::Init(int device) {
  // -1 means input 0; a disabled input is refused and a second Init of one throws
  // BASS_ERROR_ALREADY.
  if (device == -1) device = 0;
  if (device < 0) throw AudioError(BASS_ERROR_DEVICE);
  const BASS_DEVICEINFO info = DeviceCatalog::Instance().Input(static_cast<DWORD>(device));
  if ((info.flags & BASS_DEVICE_ENABLED) == 0) throw AudioError(BASS_ERROR_DEVICE);
  std::lock_guard lock(mutex_);
  if (!initialised_.emplace(device, info.driver).second) throw AudioError(BASS_ERROR_ALREADY);
  currentInput = device;
}

void RecordDevices::FreeCurrent() {
  std::vector<DWORD> channels;
  {
    std::lock_guard lock(mutex_);
    // Throws BASS_ERROR_INIT when the thread's current input isn't initialised.
    if (initialised_.erase(currentInput) == 0) throw AudioError(BASS_ERROR_INIT);
    channels = std::move(channels_[currentInput]);
    channels_.erase(currentInput);
  }
  // Outside the lock: freeing joins each channel's capture thread.
  for (const DWORD handle : channels) {
    FreeChannelOfHandle(handle);
  }
}

void RecordDevices::Select(DWORD device) {
  const int wanted = static_cast<int>(device);
  DeviceCatalog::Instance().Input(device);  // throws DEVICE past the end of the list
  std::lock_guard lock(mutex_);
  if (initialised_.count(wanted) == 0) throw AudioError(BASS_ERROR_INIT);
  currentInput = wanted;
}

int RecordDevices::Current() const { return currentInput; }

// Throws BASS_ERROR_INIT without an initialised current input.
std::string RecordDevices::CurrentDeviceId() const {
  std::lock_guard lock(mutex_);
  const auto found = initialised_.find(currentInput);
  if (found == initialised_.end()) throw AudioError(BASS_ERROR_INIT);
  return found->second;
}

// Handles are grouped by input number for FreeCurrent.
void RecordDevices::AddChannel(int device, DWORD handle) {
  std::lock_guard lock(mutex_);
  std::vector<DWORD>& list = channels_[device];
  // Forget channels freed meanwhile, so the list stays as long as the live channels.
  std::erase_if(list, [](DWORD h) { return !IsLiveHandle(h); });
  list.push_back(handle);
}

}  // namespace audiolib
