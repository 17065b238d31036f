#include "audiolib/streams/LoopingRead.h"

namespace audiolib {

ReadResult ReadLooping(FileDecoder& decoder, void* buffer, size_t bytes, bool loop) {
  bool ended = false;
  size_t got = decoder.Read(buffer, bytes, ended);
  if (!loop) return ReadResult{got, ended};
  ReadResult result;
  auto* out = static_cast<BYTE*>(buffer);
  while (ended && got < bytes) {
    decoder.Seek(0);
    ended = false;
    const size_t more = decoder.Read(out + got, bytes - got, ended);
    // A file that gives nothing from its start cannot loop: it ends.
    if (more == 0) return ReadResult{got, true, false, result.restartAtBytes};
    result.restartAtBytes = got;
    got += more;
  }
  // Reaching the end exactly at the end of the block: the next block starts from the top.
  if (ended) {
    decoder.Seek(0);
    result.restartAtBytes = got;
  }
  result.bytes = got;
  return result;
}

}  // namespace audiolib
