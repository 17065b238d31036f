/*
 * Decides whether a NetBuffer length can ever fill before the connection gives up, using the read
 * time-out or the library's own time-outs, and falls back to the built-in length when it cannot.
 */
#include "dtmf/NetBufferSetting.h"

#include "audiolib/audiolib.h"
#include "settings/player/PlayerSettings.h"

uint64_t NetBufferingWaitMs(int32_t readTimeoutMs) {
  // As the connection reads it: the value the stream sets, unsigned.
  DWORD readMs = readTimeoutMs == -1 ? BASS_GetConfig(BASS_CONFIG_NET_READTIMEOUT) : static_cast<DWORD>(readTimeoutMs);
  if (readMs == 0) readMs = BASS_GetConfig(BASS_CONFIG_NET_TIMEOUT);
  // For example, a NetReadTimeout of 5000 gives a 10000 ms wait, so only buffers from 0 to 9999 ms
  // count as usable.
  return 2 * uint64_t{readMs};
}

bool IsUsableNetBuffer(int32_t bufferMs, int32_t readTimeoutMs) {
  if (bufferMs == -1) return true;
  return bufferMs >= 0 && static_cast<uint64_t>(bufferMs) < NetBufferingWaitMs(readTimeoutMs);
}

int32_t BuiltInNetBuffer() {
  // Read once from a default-constructed TPlayerSettings. The function-local static is initialised
  // once, even across threads.
  static const int32_t builtIn = TPlayerSettings().NetBuffer();
  return builtIn;
}

int32_t UsableNetBuffer(const TPlayerSettings& settings) {
  return IsUsableNetBuffer(settings.NetBuffer(), settings.NetReadTimeout()) ? settings.NetBuffer() : BuiltInNetBuffer();
}
