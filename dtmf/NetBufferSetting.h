// Which NetBuffer settings a network source can get ready with. The connection waits for its
// buffer to fill (to 90 %) for twice the read time-out and then gives up; a live stream arrives in
// real time, so a buffer at least that long never fills, and a negative one (the library takes it
// as unsigned) asks for the largest buffer there is. Such a source would reconnect for ever
// without ever getting ready.
#pragma once

#include <cstdint>

class TPlayerSettings;

// How long a connection waits for its buffer with this NetReadTimeout, ms: twice the read
// time-out; twice the connection time-out when the read time-out is 0; -1 leaves the library's
// read time-out in place. Any thread.
uint64_t NetBufferingWaitMs(int32_t readTimeoutMs);

// True for -1 (the library's own buffer length) and for 0 up to, not including,
// NetBufferingWaitMs(readTimeoutMs). Any thread.
bool IsUsableNetBuffer(int32_t bufferMs, int32_t readTimeoutMs);

// The NetBuffer a source uses: the one of settings when usable, else the built-in value.
int32_t UsableNetBuffer(const TPlayerSettings& settings);

// The built-in NetBuffer, ms.
int32_t BuiltInNetBuffer();
