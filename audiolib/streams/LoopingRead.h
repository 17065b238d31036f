// Reading a file decoder that may go back to its start at the end (BASS_SAMPLE_LOOP).
#pragma once

#include <cstddef>

#include "audiolib/channels/Channel.h"
#include "audiolib/streams/FileDecoder.h"

namespace audiolib {

// Up to `bytes` (whole frames) from `decoder`. With `loop` the decoder goes back to frame 0 at the
// end and reading goes on (restartAtBytes tells where); a file that gives nothing from its start
// ends. The decoder's thread; throws AudioError as FileDecoder::Seek does.
ReadResult ReadLooping(FileDecoder& decoder, void* buffer, size_t bytes, bool loop);

}  // namespace audiolib
