/*
 * Implements the output slots' device callbacks. Each feeder reads its slot's current stream
 * through the global Audio engine and gives 0 bytes when there is no engine, the engine is being
 * destroyed, or the slot has no stream. The slot number is carried in the callback's user pointer.
 * The notification handlers pass WASAPI-style output losses to the main thread with a delay that
 * depends on the kind of loss, and show ASIO-style rate changes in a message box.
 */
#include "audio/engine/AudioOutputCallbacks.h"

#include <cstdio>
#include <exception>
#include <string>
#include <typeinfo>

#include "audio/engine/Audio.h"
#include "runtime/px_thread.h"
#include "settings/format/px_utils.h"

namespace {

constexpr UINT kAsioRateBoxFlags = 0x30;  // MB_ICONEXCLAMATION

DWORD ReadSlot(DWORD slot, void* buffer, DWORD length) {
  const TAudio* audio = Audio.load();
  if (audio == nullptr || audio->Destroying()) return 0;
  const HSTREAM handle = audio->OutputStreamForCallback(slot);
  if (handle == 0) return 0;
  const DWORD got = BASS_ChannelGetData(handle, buffer, length);
  // The library's -1 failure return becomes 0, so a failed read delivers no bytes instead of an
  // error value.
  return got == static_cast<DWORD>(-1) ? 0 : got;
}

// Reverses SlotUser in AudioOutputs.cpp: the slot index is the pointer's value, not an address.
DWORD SlotOf(void* user) { return static_cast<DWORD>(reinterpret_cast<uintptr_t>(user)); }

// The error of a failed WASAPI-style read, handed to the main thread so nothing unwinds through
// the device's thread.
void ReportWasapiFailure(const void* buffer, DWORD length, DWORD slot, const std::exception& e) {
  char text[512];
  std::snprintf(text, sizeof text, "WASAPIProc_O exception. B=%lu, L=%u, U=%u, R=%d. Msg: %s [%s]",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(buffer)), length, slot, 0, e.what(),
                typeid(e).name());
  // The text is copied into the lambda because the stack buffer is gone once this returns; the
  // engine is looked up again on the main thread, since it may have been cleared by then.
  QueueInMainThread([message = std::string(text)] {
    if (const TAudio* audio = Audio.load()) audio->ReportError(message);
  });
}

}  // namespace

DWORD WasapiOutputProc(void* buffer, DWORD length, void* user) {
  try {
    return ReadSlot(SlotOf(user), buffer, length);
  } catch (const std::exception& e) {
    ReportWasapiFailure(buffer, length, SlotOf(user), e);
    return 0;
  }
}

DWORD AsioOutputProc(BOOL, DWORD, void* buffer, DWORD length, void* user) {
  return ReadSlot(SlotOf(user), buffer, length);
}

void WASAPI_NotifyProc(DWORD notify, DWORD device, void*) {
  int delayMs = 0;
  if (notify == BASS_WASAPI_NOTIFY_DISABLED) {
    delayMs = kReinitDelayAfterDisabledMs;
  } else if (notify == BASS_WASAPI_NOTIFY_FAIL) {
    delayMs = kReinitDelayAfterFailMs;
  } else {
    return;
  }
  BASS_WASAPI_DEVICEINFO info{};
  // Devices whose info cannot be read, and input endpoints, are ignored, so only output losses
  // lead to a rebuild.
  if (!BASS_WASAPI_GetDeviceInfo(device, &info) || (info.flags & BASS_DEVICE_INPUT) != 0) return;
  QueueInMainThread([id = std::string(info.id), name = std::string(info.name), delayMs] {
    if (TAudio* audio = Audio.load(); audio != nullptr && !audio->Destroying()) {
      audio->WasapiDeviceLost(id, name, delayMs);
    }
  });
}

void AsioNotifyProc(DWORD notify, void*) {
  if (notify != BASS_ASIO_NOTIFY_RATE) return;
  MyMessageBox("ASIO Device sample rate changed. Device: " + std::to_string(static_cast<int>(BASS_ASIO_GetDevice())),
               "Asio", kAsioRateBoxFlags);
}
