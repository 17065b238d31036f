// Freeing a channel by its handle, for code below the handle table.
//
// Mixers free their ended auto-free sources and the recording layer frees the channels of an input
// it closes, but the handle table sits in api/, above every topic folder. The table installs these
// two calls when it is created, which is before the first handle exists; until then they do
// nothing. Any thread.
#pragma once

#include "audiolib/audiolib.h"

namespace audiolib {

struct HandleHooks {
  bool (*freeChannel)(DWORD handle) = nullptr;  // see FreeChannelOfHandle
  bool (*isLive)(DWORD handle) = nullptr;       // see IsLiveHandle
};

void InstallHandleHooks(HandleHooks hooks);

// Takes the channel behind `handle` out of the table, so no other call can find it while it is
// freed, and frees it. False when the handle was not live.
bool FreeChannelOfHandle(DWORD handle);
bool IsLiveHandle(DWORD handle);

}  // namespace audiolib
