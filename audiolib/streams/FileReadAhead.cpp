#include "audiolib/streams/FileReadAhead.h"

#include <algorithm>
#include <cstring>

#include "audiolib/api/ErrorState.h"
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

void FileReadAhead::Stop() {
  {
    std::lock_guard lock(bufferMutex_);
    stopping_ = true;
  }
  roomOrStop_.notify_all();
  if (reader_.joinable()) reader_.join();
}

void FileReadAhead::Run() {
  while (true) {
    {
      std::unique_lock lock(bufferMutex_);
      roomOrStop_.wait(lock, [this] {
        return stopping_ || (!endBuffered_ && FreeBytesLocked() >= blockBytes_);
      });
      if (stopping_) return;
    }
    // One block at a time, so a seek or Stop waits for one block at most.
    std::lock_guard decoding(decoderMutex_);
    DecodeBlockLocked();
  }
}

void FileReadAhead::FillLocked() {
  while (DecodeBlockLocked()) {
  }
}

bool FileReadAhead::DecodeBlockLocked() {
  {
    // The channel's reader may have decoded the end itself, or taken nothing since.
    std::lock_guard lock(bufferMutex_);
    if (stopping_ || endBuffered_ || FreeBytesLocked() < blockBytes_) return false;
  }
  {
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
    std::lock_guard lock(bufferMutex_);
    AppendLocked(block_.data(), block);
  }
  return true;
}

void FileReadAhead::AppendLocked(const uint8_t* data, const ReadResult& block) {
  if (block.restartAtBytes != ReadResult::kNoRestart) {
    restarts_.push_back(writtenBytes_ + block.restartAtBytes);
  }
  size_t done = 0;
  while (done < block.bytes) {
    const size_t tail = (headBytes_ + fillBytes_) % storage_.size();
    const size_t n = std::min(block.bytes - done, storage_.size() - tail);
    std::memcpy(storage_.data() + tail, data + done, n);
    fillBytes_ += n;
    done += n;
  }
  writtenBytes_ += block.bytes;
  if (block.ended) endBuffered_ = true;
}

ReadResult FileReadAhead::TakeLocked(void* out, size_t bytes) {
  ReadResult result;
  auto* dst = static_cast<uint8_t*>(out);
  const size_t wanted = std::min(bytes, fillBytes_);
  while (result.bytes < wanted) {
    const size_t n = std::min(wanted - result.bytes, storage_.size() - headBytes_);
    std::memcpy(dst + result.bytes, storage_.data() + headBytes_, n);
    headBytes_ = (headBytes_ + n) % storage_.size();
    fillBytes_ -= n;
    result.bytes += n;
  }
  // A restart at the very end of the block belongs to it, as it does when reading directly.
  const uint64_t from = takenBytes_;
  takenBytes_ += result.bytes;
  while (result.bytes > 0 && !restarts_.empty() && restarts_.front() <= takenBytes_) {
    result.restartAtBytes = static_cast<size_t>(restarts_.front() - from);
    restarts_.pop_front();
  }
  result.ended = endBuffered_ && fillBytes_ == 0;
  return result;
}

ReadResult FileReadAhead::Take(void* out, size_t bytes) {
  {
    std::lock_guard lock(bufferMutex_);
    const ReadResult buffered = TakeLocked(out, bytes);
    if (buffered.bytes > 0) roomOrStop_.notify_one();
    if (buffered.bytes > 0 || buffered.ended) return buffered;
  }
  // Dry: decode here only if the reader thread is not inside the decoder (waiting for the file).
  std::unique_lock decoding(decoderMutex_, std::try_to_lock);
  if (!decoding.owns_lock()) return ReadResult{};
  {
    // The reader thread may have appended a block just before letting go of the decoder.
    std::lock_guard lock(bufferMutex_);
    const ReadResult buffered = TakeLocked(out, bytes);
    if (buffered.bytes > 0 || buffered.ended) return buffered;
  }
  const ReadResult direct = ReadLooping(decoder_, out, bytes, loops_());
  atRestart_ = false;
  if (direct.ended) {
    std::lock_guard lock(bufferMutex_);
    endBuffered_ = true;
  }
  return direct;
}

void FileReadAhead::Seek(int64_t frame) {
  std::lock_guard decoding(decoderMutex_);
  decoder_.Seek(frame);
  atRestart_ = false;
  {
    std::lock_guard lock(bufferMutex_);
    headBytes_ = 0;
    fillBytes_ = 0;
    takenBytes_ = writtenBytes_;
    restarts_.clear();
    endBuffered_ = false;
  }
  FillLocked();
}

}  // namespace audiolib
