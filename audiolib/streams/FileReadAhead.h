// Decoding a file ahead of the thread that plays it, so that thread never waits for the storage.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "audiolib/channels/Channel.h"
#include "audiolib/streams/FileDecoder.h"

namespace audiolib {

// A reader thread of its own decodes `decoder` into a buffer of `capacityBytes` (whole frames) and
// keeps it full; the channel's reader takes from the buffer without a lock (one producer, one
// consumer). When the buffer is dry the channel's reader decodes the next block itself, but only
// while the reader thread is not inside the decoder (so it never waits for a file read in
// progress); otherwise it gets no data for now. `loops` (any thread) tells, at each end of the
// file, whether to go on from the start. The constructor and Seek fill the buffer before they
// return (in the calling thread), so playing starts with a full buffer. The reader thread is
// stopped and joined by Stop and by the destructor.
class FileReadAhead {
 public:
  FileReadAhead(FileDecoder& decoder, size_t capacityBytes, std::function<bool()> loops);
  ~FileReadAhead();
  FileReadAhead(const FileReadAhead&) = delete;
  FileReadAhead& operator=(const FileReadAhead&) = delete;

  // The channel's reader (under its read lock): up to `bytes` (whole frames), ended once the
  // file's last bytes were taken. 0 bytes, not ended: the data is late.
  ReadResult Take(void* out, size_t bytes);
  // Under the channel's read lock: waits for a block being decoded, moves the decoder to `frame`,
  // drops what was decoded ahead and fills the buffer from there. Throws AudioError as
  // FileDecoder::Seek does.
  void Seek(int64_t frame);
  // Any thread but the reader thread; waits for the block being decoded. Idempotent.
  void Stop();

 private:
  void Run();
  void WakeReader();
  // decoderMutex_ held: decodes blocks into the buffer until it is full or the file has ended.
  void FillLocked();
  // decoderMutex_ held: decodes one block into the buffer; false when there is no room for it, the
  // file has ended or the reader stops.
  bool DecodeBlockLocked();
  void Append(const uint8_t* data, const ReadResult& block);  // decoderMutex_ held
  ReadResult TakeBuffered(void* out, size_t bytes);           // the channel's reader

  FileDecoder& decoder_;
  const std::function<bool()> loops_;
  const size_t blockBytes_;

  std::mutex decoderMutex_;     // held while the decoder is used
  std::vector<uint8_t> block_;  // under decoderMutex_
  bool atRestart_ = false;      // under decoderMutex_: back at the start, nothing decoded since

  // The ring: counts of bytes ever appended and taken; the appender publishes with release.
  std::vector<uint8_t> storage_;
  std::atomic<uint64_t> appendedBytes_{0};
  std::atomic<uint64_t> takenBytes_{0};
  // Where the data from frame 0 begins again (appendedBytes_ counts); a block holds at most one.
  std::vector<uint64_t> restarts_ = std::vector<uint64_t>(64);
  std::atomic<uint64_t> restartsAppended_{0};
  std::atomic<uint64_t> restartsTaken_{0};
  std::atomic<bool> endBuffered_{false};  // nothing follows the buffered bytes

  std::atomic<bool> stopping_{false};
  std::atomic<uint32_t> wakeups_{0};  // the reader thread waits for it to change
  std::thread reader_;
};

}  // namespace audiolib
