// The WASAPI-style calls.
#include "audiolib/base/ErrorState.h"
#include "audiolib/audiolib.h"
#include "audiolib/devices/WasapiDevices.h"

using namespace audiolib;

namespace {
// All bits set, the -1 that BASS_WASAPI_GetDevice returns on failure.
constexpr DWORD kFailedCount = ~DWORD{0};
}

BOOL BASS_WASAPI_Init(int device, DWORD freq, DWORD chans, DWORD flags, float buffer, float period,
                      WASAPIPROC* proc, void* user) {
  // Every call wraps WasapiDevices in Guarded, with FALSE as the failure value.
  return Guarded<BOOL>(kFalse, [&] {
    WasapiDevices::Instance().Init(device, freq, chans, flags, buffer, period, proc, user);
    return kTrue;
  });
}

BOOL BASS_WASAPI_Free() {
  return Guarded<BOOL>(kFalse, [] {
    WasapiDevices::Instance().FreeCurrent();
    return kTrue;
  });
}

BOOL BASS_WASAPI_SetDevice(DWORD device) {
  return Guarded<BOOL>(kFalse, [&] {
    WasapiDevices::Instance().Select(device);
    return kTrue;
  });
}

DWORD BASS_WASAPI_GetDevice() {
  // The device number is cast to DWORD, so it cannot be told apart from the -1 failure value by
  // type alone.
  return Guarded<DWORD>(kFailedCount, [] { return static_cast<DWORD>(WasapiDevices::Instance().Current()); });
}

BOOL BASS_WASAPI_GetInfo(BASS_WASAPI_INFO* info) {
  return Guarded<BOOL>(kFalse, [&] {
    // The null check comes before the device lookup, so a null `info` reports ILLPARAM even when
    // no device is initialised.
    if (info == nullptr) throw AudioError(BASS_ERROR_ILLPARAM);
    *info = WasapiDevices::Instance().CurrentDevice()->Info();
    return kTrue;
  });
}

BOOL BASS_WASAPI_Start() {
  return Guarded<BOOL>(kFalse, [] {
    WasapiDevices::Instance().CurrentDevice()->Start();
    return kTrue;
  });
}

// The `reset` argument is unnamed and unused: Stop behaves the same either way.
BOOL BASS_WASAPI_Stop(BOOL) {
  return Guarded<BOOL>(kFalse, [] {
    WasapiDevices::Instance().CurrentDevice()->Stop();
    return kTrue;
  });
}

BOOL BASS_WASAPI_IsStarted() {
  // A failed lookup also yields FALSE, so FALSE alone does not tell an error from a stopped
  // device.
  return Guarded<BOOL>(kFalse, [] { return WasapiDevices::Instance().CurrentDevice()->IsStarted() ? kTrue : kFalse; });
}

BOOL BASS_WASAPI_SetNotify(WASAPINOTIFYPROC* proc, void* user) {
  return Guarded<BOOL>(kFalse, [&] {
    // The procedure is stored on WasapiDevices itself, not on the current device, so one setting
    // serves every device.
    WasapiDevices::Instance().SetNotify(proc, user);
    return kTrue;
  });
}
