#include "audiolib/streams/FileReadAhead.h"

#include <algorithm>
#include <cstring>

#include "audiolib/base/ErrorState.h"
#include "audiolib/streams/LoopingRead.h"

namespace audiolib {

namespace {
// A few thousand frames a block: small enough that a seek waits little for one in progress.
constexpr size_t kBlockFrames = 4096;
}  // namespace

FileReadAhead::FileReadAhead(FileDecoder& decoder, size_t capacityBytes, std::function<bool()> loops)
    : decoder_(decoder),
      loops_(std::move(loops)),
      blockBytes_(std::min(kBlockFrames * decoder.format().BytesPerFrame(),
                           std::max(capacityBytes, decoder.format().BytesPerFrame()))),
      block_(blockBytes_),
      storage_(std::max(capacityBytes, blockBytes_)) {
  storage_.resize(storage_.size() - storage_.size() % decoder.format().BytesPerFrame());
  {
    std::lock_guard decoding(decoderMutex_);
    FillLocked();
  }
  reader_ = std::thread([this] { Run(); });
}

FileReadAhead::~FileReadAhead() { Stop(); }

void FileReadAhead::WakeReader() {
  wakeups_.fetch_add(1, std::memory_order_release);
  wakeups_.notify_one();
}

void FileReadAhead::Stop() {
  stopping_.store(true);
  WakeReader();
  if (reader_.joinable()) reader_.join();
}

void FileReadAhead::Run() {
  while (true) {
    const uint32_t seen = wakeups_.load(std::memory_order_acquire);
    if (stopping_.load()) return;
    bool decoded = false;
    {
      // One block at a time, so a seek or Stop waits for one block at most.
      std::lock_guard decoding(decoderMutex_);
      decoded = DecodeBlockLocked();
    }
    // No room, or the end: until the channel's reader takes some, a seek or Stop.
    if (!decoded) wakeups_.wait(seen, std::memory_order_acquire);
  }
}

void FileReadAhead::FillLocked() {
  while (DecodeBlockLocked()) {
  }
}

bool FileReadAhead::DecodeBlockLocked() {
  const uint64_t buffered =
      appendedBytes_.load(std::memory_order_relaxed) - takenBytes_.load(std::memory_order_acquire);
  const uint64_t restartsBuffered = restartsAppended_.load(std::memory_order_relaxed) -
                                    restartsTaken_.load(std::memory_order_acquire);
  // The channel's reader may have decoded the end itself. A short file that loops fills the
  // list of restarts before the buffer.
  if (stopping_.load() || endBuffered_.load() || storage_.size() - buffered < blockBytes_ ||
      restartsBuffered >= restarts_.size()) {
    return false;
  }
  ReadResult block;
  try {
    // A block ends at the end of the file, so each restart gets a mark of its own.
    block.bytes = decoder_.Read(block_.data(), blockBytes_, block.ended);
    if (block.bytes > 0) atRestart_ = false;
    // A file that gives nothing from its start cannot loop: it ends.
    if (block.ended && !atRestart_ && loops_()) {
      decoder_.Seek(0);
      atRestart_ = true;
      block.ended = false;
      block.restartAtBytes = block.bytes;
    }
  } catch (const AudioError&) {
    block = ReadResult{0, true};  // a file that cannot go on ends
  }
  // Appended while the decoder is still held, so data the channel's reader decodes itself never
  // overtakes it.
  Append(block_.data(), block);
  return true;
}

void FileReadAhead::Append(const uint8_t* data, const ReadResult& block) {
  const uint64_t appended = appendedBytes_.load(std::memory_order_relaxed);
  if (block.restartAtBytes != ReadResult::kNoRestart) {
    const uint64_t count = restartsAppended_.load(std::memory_order_relaxed);
    restarts_[count % restarts_.size()] = appended + block.restartAtBytes;
    restartsAppended_.store(count + 1, std::memory_order_release);
  }
  size_t done = 0;
  while (done < block.bytes) {
    const size_t at = (appended + done) % storage_.size();
    const size_t n = std::min(block.bytes - done, storage_.size() - at);
    std::memcpy(storage_.data() + at, data + done, n);
    done += n;
  }
  appendedBytes_.store(appended + block.bytes, std::memory_order_release);
  if (block.ended) endBuffered_.store(true, std::memory_order_release);
}

ReadResult FileReadAhead::TakeBuffered(void* out, size_t bytes) {
  // The end flag first: every byte appended before it is then counted below.
  const bool endSeen = endBuffered_.load(std::memory_order_acquire);
  const uint64_t taken = takenBytes_.load(std::memory_order_relaxed);
  const uint64_t available = appendedBytes_.load(std::memory_order_acquire) - taken;
  ReadResult result;
  result.bytes = static_cast<size_t>(std::min<uint64_t>(bytes, available));
  auto* dst = static_cast<uint8_t*>(out);
  size_t done = 0;
  while (done < result.bytes) {
    const size_t at = (taken + done) % storage_.size();
    const size_t n = std::min(result.bytes - done, storage_.size() - at);
    std::memcpy(dst + done, storage_.data() + at, n);
    done += n;
  }
  const uint64_t takenAfter = taken + result.bytes;
  // A restart at the very end of the block belongs to it, as it does when reading directly.
  uint64_t restart = restartsTaken_.load(std::memory_order_relaxed);
  const uint64_t restarts = restartsAppended_.load(std::memory_order_acquire);
  while (result.bytes > 0 && restart < restarts && restarts_[restart % restarts_.size()] <= takenAfter) {
    result.restartAtBytes = static_cast<size_t>(restarts_[restart % restarts_.size()] - taken);
    ++restart;
  }
  restartsTaken_.store(restart, std::memory_order_release);
  takenBytes_.store(takenAfter, std::memory_order_release);
  result.ended = endSeen && result.bytes == available;
  if (result.bytes > 0) WakeReader();
  return result;
}

ReadResult FileReadAhead::Take(void* out, size_t bytes) {
  const ReadResult buffered = TakeBuffered(out, bytes);
  if (buffered.bytes > 0 || buffered.ended) return buffered;
  // Dry: decode here only if the reader thread is not inside the decoder (waiting for the file).
  std::unique_lock decoding(decoderMutex_, std::try_to_lock);
  if (!decoding.owns_lock()) return ReadResult{};
  // The reader thread may have appended a block just before letting go of the decoder.
  const ReadResult appended = TakeBuffered(out, bytes);
  if (appended.bytes > 0 || appended.ended) return appended;
  const ReadResult direct = ReadLooping(decoder_, out, bytes, loops_());
  atRestart_ = false;
  if (direct.ended) endBuffered_.store(true, std::memory_order_release);
  return direct;
}

void FileReadAhead::Seek(int64_t frame) {
  std::lock_guard decoding(decoderMutex_);
  decoder_.Seek(frame);
  atRestart_ = false;
  // Neither side runs meanwhile: the reader thread waits for the decoder, the channel's reader for
  // the channel's read lock.
  takenBytes_.store(appendedBytes_.load());
  restartsTaken_.store(restartsAppended_.load());
  endBuffered_.store(false);
  FillLocked();
  WakeReader();
}

}  // namespace audiolib
