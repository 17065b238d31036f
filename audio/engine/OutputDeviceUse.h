// Which output slots use which opened device, so that a device two slots share (Main and Monitor
// on one card) is freed only when the last of them lets it go. Main thread (the engine's bring-up
// and release); not locked.
#pragma once

#include <cstdint>
#include <map>

#include "audiolib/audiolib.h"

// The layer a device number belongs to: the regular and the WASAPI-style layers number their
// devices independently.
enum class TOutputDeviceLayer { Regular, Wasapi };

class TOutputDeviceUse {
 public:
  // Slot AOutDev uses device deviceIdx of layer from now on (a slot uses one device; a new record
  // replaces its old one).
  void Acquire(int32_t AOutDev, TOutputDeviceLayer layer, DWORD deviceIdx);
  // Slot AOutDev no longer uses its device. True when it used one and no other slot uses that
  // device: the caller frees it then.
  bool Release(int32_t AOutDev);

 private:
  struct TDevice {
    TOutputDeviceLayer layer;
    DWORD idx;
    bool operator==(const TDevice&) const = default;
  };
  std::map<int32_t, TDevice> FSlots;
};
