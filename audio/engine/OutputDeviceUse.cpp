/*
 * Records each slot's device as a layer and index pair; Release returns true only when the
 * released pair is no longer held by any other slot.
 */
#include "audio/engine/OutputDeviceUse.h"

#include <algorithm>

void TOutputDeviceUse::Acquire(int32_t AOutDev, TOutputDeviceLayer layer, DWORD deviceIdx) {
  FSlots.insert_or_assign(AOutDev, TDevice{layer, deviceIdx});
}

bool TOutputDeviceUse::Release(int32_t AOutDev) {
  const auto found = FSlots.find(AOutDev);
  if (found == FSlots.end()) return false;
  const TDevice device = found->second;
  FSlots.erase(found);
  return std::none_of(FSlots.begin(), FSlots.end(), [&](const auto& slot) { return slot.second == device; });
}
