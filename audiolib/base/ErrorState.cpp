#include "audiolib/base/ErrorState.h"

namespace audiolib {

namespace {
// Each thread has its own code, which starts as BASS_OK.
thread_local int lastError = BASS_OK;
}

void SetLastError(int code) { lastError = code; }

int LastError() { return lastError; }

}  // namespace audiolib
