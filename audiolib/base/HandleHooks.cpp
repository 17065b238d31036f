/*
 * Stores the two handle-table callbacks in atomics, so any thread may install or call them. Each
 * call loads the pointer once and answers false while none is installed.
 */
#include "audiolib/base/HandleHooks.h"

#include <atomic>

namespace audiolib {

namespace {

std::atomic<bool (*)(DWORD)> freeChannelHook{nullptr};
std::atomic<bool (*)(DWORD)> isLiveHook{nullptr};

}  // namespace

void InstallHandleHooks(HandleHooks hooks) {
  freeChannelHook.store(hooks.freeChannel);
  isLiveHook.store(hooks.isLive);
}

bool FreeChannelOfHandle(DWORD handle) {
  bool (*hook)(DWORD) = freeChannelHook.load();
  return hook != nullptr && hook(handle);
}

bool IsLiveHandle(DWORD handle) {
  bool (*hook)(DWORD) = isLiveHook.load();
  return hook != nullptr && hook(handle);
}

}  // namespace audiolib
