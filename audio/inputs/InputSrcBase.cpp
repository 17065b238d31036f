/*
 * Builds the configuration key that decides which consumers share a source, finds input entries in
 * the system settings, and keeps a source's Hash in step with its InputIdx.
 */
#include "audio/inputs/InputSrcBase.h"

#include <cstdio>

#include "settings/system/InputDevice.h"
#include "settings/system/SystemIni.h"

std::string InputConfigHash(const TInputDevice& AInput) {
  const int32_t values[] = {AInput.Chan1(),  AInput.Chan2(),       AInput.DeviceIdx(),
                            AInput.Method(), AInput.Stereo() ? 1 : 0, AInput.EventDriven() ? 1 : 0,
                            AInput.KeepAlive() ? 1 : 0};
  std::string hash;
  for (const int32_t value : values) {
    char field[16];
    // Each field is padded to at least 8 characters, so Chan1 0 and Chan2 1 begin the key as "
    // 0       1".
    std::snprintf(field, sizeof field, "%8d", value);
    hash += field;
  }
  return hash;
}

TInputDevice* InputEntry(int32_t AInputIdx) {
  if (!SystemIni || AInputIdx < 0 || AInputIdx >= SystemIni->Inputs().Count()) return nullptr;
  return &SystemIni->Inputs().Items(AInputIdx);
}

void TInputSrcBase::SetInputIdx(int32_t value) {
  FInputIdx = value;
  const TInputDevice* entry = InputEntry(value);
  // An index without an entry leaves the hash empty.
  FHash = entry ? InputConfigHash(*entry) : std::string();
}
