/*
 * Measures read times of a file stream whose storage stalls now and then. StallingFile puts a
 * stdio file behind an FFmpeg I/O context that sleeps on every n-th read once stalling is switched
 * on. RunOne opens a decoder on that context, turns stalling on only afterwards, then reads 10 ms
 * blocks on a fixed 10 ms schedule, counting reads over 5 ms and blocks that come back short. Run
 * does this twice on the same file, decoded by the reader and then decoded ahead.
 */
#include "SlowFileBench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "audiolib/audiolib.h"
#include "audiolib/streams/FileStream.h"

namespace slowfilebench {

namespace {

using Clock = std::chrono::steady_clock;

// A file behind an FFmpeg I/O context whose every n-th read stalls, as a busy network share does.
class StallingFile {
 public:
  // everyReads is raised to at least 1 so the modulo in ReadPacket never divides by zero.
  StallingFile(const char* path, int stallMs, int everyReads)
      : file_(std::fopen(path, "rb")), stallMs_(stallMs), everyReads_(std::max(everyReads, 1)) {
    constexpr int kBufferBytes = 4096;
    // The buffer comes from av_malloc because the context may replace it, and it is freed through
    // the context, not this pointer.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    // Read-only context: no write callback, this as the opaque pointer the static callbacks cast
    // back.
    context_ = avio_alloc_context(buffer, kBufferBytes, 0, this, &StallingFile::ReadPacket, nullptr,
                                  &StallingFile::SeekTo);
  }
  // The context's current buffer is freed first, since freeing the context leaves it allocated.
  ~StallingFile() {
    if (context_) av_freep(&context_->buffer);
    avio_context_free(&context_);
    if (file_) std::fclose(file_);
  }
  StallingFile(const StallingFile&) = delete;
  StallingFile& operator=(const StallingFile&) = delete;
  bool ok() const { return file_ && context_; }
  AVIOContext* context() const { return context_; }
  void SetStalling(bool stalling) { stalling_ = stalling; }

 private:
  static int ReadPacket(void* self, uint8_t* buffer, int size) {
    auto* file = static_cast<StallingFile*>(self);
    // Reads are counted only while stalling: with everyReads 3, the 3rd, 6th and 9th reads sleep.
    if (file->stalling_ && ++file->reads_ % file->everyReads_ == 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(file->stallMs_));
    }
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file->file_);
    // A read of 0 bytes is reported as end of file, since FFmpeg expects that error code, not 0.
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }
  static int64_t SeekTo(void* self, int64_t offset, int whence) {
    std::FILE* f = static_cast<StallingFile*>(self)->file_;
    // A size query returns the file's length and restores the position it found.
    if (whence == AVSEEK_SIZE) {
      const long here = std::ftell(f);
      std::fseek(f, 0, SEEK_END);
      const long size = std::ftell(f);
      std::fseek(f, here, SEEK_SET);
      return size;
    }
    // The force flag is stripped so whence is a plain stdio origin; success returns the new
    // position, failure -1.
    return std::fseek(f, offset, whence & ~AVSEEK_FORCE) == 0 ? std::ftell(f) : -1;
  }

  std::FILE* file_;
  AVIOContext* context_ = nullptr;
  const int stallMs_;
  const int everyReads_;
  bool stalling_ = false;  // set before the stream's reader thread starts reading on
  long reads_ = 0;
};

int RunOne(const char* path, double seconds, int stallMs, int everyReads, DWORD extraFlags) {
  StallingFile file(path, stallMs, everyReads);
  if (!file.ok()) {
    std::fprintf(stderr, "cannot read %s\n", path);
    return 1;
  }
  std::unique_ptr<audiolib::FileStream> stream;
  try {
    auto decoder = std::make_unique<audiolib::FileDecoder>(file.context(), "",
                                                           audiolib::SampleType::Float32);
    // Turned on after the decoder opened, so probing the format reads at full speed.
    file.SetStalling(true);
    stream = std::make_unique<audiolib::FileStream>(
        std::move(decoder), path, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | extraFlags, 0);
  } catch (const std::exception&) {
    std::fprintf(stderr, "cannot decode %s\n", path);
    return 1;
  }
  const auto& format = stream->format();
  // A hundredth of the rate is 10 ms: 441 frames at 44100 Hz, 3528 bytes of stereo float.
  const size_t blockBytes = format.rate / 100 * format.BytesPerFrame();
  std::vector<uint8_t> block(blockBytes);
  const auto blocks = static_cast<size_t>(seconds * 100);
  double longestMs = 0;
  size_t slowReads = 0;
  size_t shortBlocks = 0;
  size_t missingBytes = 0;
  // Deadlines advance from the start by 10 ms each, so a slow read does not push later ones back;
  // a late loop sleeps not at all.
  auto next = Clock::now();
  for (size_t b = 0; b < blocks; ++b) {
    const auto start = Clock::now();
    const audiolib::ReadResult result = stream->Read(block.data(), blockBytes);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    longestMs = std::max(longestMs, ms);
    if (ms > 5) ++slowReads;
    // The end stops the loop before the block is counted as short.
    if (result.ended) break;
    if (result.bytes < blockBytes) {
      ++shortBlocks;
      missingBytes += blockBytes - result.bytes;
    }
    next += std::chrono::milliseconds(10);
    std::this_thread::sleep_until(next);
  }
  std::printf("%-24s longest read %7.2f ms, reads over 5 ms: %4zu, short blocks: %4zu (%.0f ms "
              "of audio late) of %zu\n",
              extraFlags ? "decoded ahead:" : "decoded by the reader:", longestMs, slowReads,
              shortBlocks, 1000.0 * static_cast<double>(missingBytes) / format.BytesPerFrame() / format.rate,
              blocks);
  // Freed while the file behind its context still exists, since file was declared before stream.
  stream->Free();
  return 0;
}

}  // namespace

int Run(const char* path, double seconds, int stallMs, int everyReads) {
  std::printf("slow file: %s, %.0f s read in 10 ms blocks every 10 ms; every %d-th 4 KiB read "
              "stalls %d ms\n",
              path, seconds, everyReads, stallMs);
  // The reader-decoded run goes first; the decoded-ahead run runs only if the first succeeded.
  if (RunOne(path, seconds, stallMs, everyReads, 0) != 0) return 1;
  return RunOne(path, seconds, stallMs, everyReads, BASS_ASYNCFILE);
}

}  // namespace slowfilebench
