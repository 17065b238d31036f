// File streams decoded ahead on a thread of their own: the reader of the stream (a device's update
// thread) never waits for the storage, and what it reads is what a straight decode gives.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <optional>
#include <thread>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include "AudioFixtures.h"
#include "audiolib/audiolib.h"
#include "audiolib/streams/FileStream.h"

using namespace audiofixtures;

namespace {

constexpr int kRate = 44100;
constexpr auto kBound = std::chrono::seconds(20);  // only reached when something hangs

// Samples no stretch of silence or of another part can be mistaken for.
std::vector<float> Ramp(size_t frames) {
  std::vector<float> samples(frames);
  for (size_t i = 0; i < frames; ++i) samples[i] = 0.05f + static_cast<float>(i % 10007) / 12000.0f;
  return samples;
}

// A file read through FFmpeg as slow storage would deliver it: while the gate is closed every read
// waits until it opens again.
class GatedFile {
 public:
  explicit GatedFile(const std::filesystem::path& path) : file_(std::fopen(path.c_str(), "rb")) {
    constexpr int kBufferBytes = 4096;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    context_ = avio_alloc_context(buffer, kBufferBytes, 0, this, &GatedFile::ReadPacket, nullptr,
                                  &GatedFile::SeekTo);
  }
  ~GatedFile() {
    Open();
    if (context_) av_freep(&context_->buffer);
    avio_context_free(&context_);
    if (file_) std::fclose(file_);
  }
  GatedFile(const GatedFile&) = delete;
  GatedFile& operator=(const GatedFile&) = delete;

  AVIOContext* context() const { return context_; }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  void Open() {
    {
      std::lock_guard lock(mutex_);
      closed_ = false;
    }
    changed_.notify_all();
  }
  // True once a read waits at the closed gate.
  bool WaitForAWaitingRead() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kBound, [this] { return waiting_; });
  }

 private:
  static int ReadPacket(void* self, uint8_t* buffer, int size) {
    return static_cast<GatedFile*>(self)->Read(buffer, size);
  }
  static int64_t SeekTo(void* self, int64_t offset, int whence) {
    auto* gated = static_cast<GatedFile*>(self);
    if (whence == AVSEEK_SIZE) {
      const long here = std::ftell(gated->file_);
      std::fseek(gated->file_, 0, SEEK_END);
      const long size = std::ftell(gated->file_);
      std::fseek(gated->file_, here, SEEK_SET);
      return size;
    }
    return std::fseek(gated->file_, offset, whence & ~AVSEEK_FORCE) == 0 ? std::ftell(gated->file_)
                                                                          : -1;
  }
  int Read(uint8_t* buffer, int size) {
    {
      std::unique_lock lock(mutex_);
      if (closed_) {
        waiting_ = true;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !closed_; });
        waiting_ = false;
      }
    }
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(size), file_);
    return got == 0 ? AVERROR_EOF : static_cast<int>(got);
  }

  std::FILE* file_;
  AVIOContext* context_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool closed_ = false;
  bool waiting_ = false;
};

// One read of the stream on a thread of its own; nothing when it does not come back in time (the
// gate is then opened so it can, and it is waited for).
std::optional<audiolib::ReadResult> ReadWithin(audiolib::FileStream& stream, float* out,
                                               size_t frames, GatedFile& gate) {
  auto read = std::async(std::launch::async,
                         [&] { return stream.Read(out, frames * sizeof(float)); });
  if (read.wait_for(kBound) == std::future_status::ready) return read.get();
  gate.Open();
  read.wait();
  return std::nullopt;
}

TEST(FileReadAhead, TheStreamsReaderNeverWaitsForAFileReadInProgressAndLosesNothing) {
  TempDir dir;
  const std::vector<float> samples = Ramp(3 * kRate);
  WriteWav(dir / "ramp.wav", samples, kRate, 1, 32);
  GatedFile gate(dir / "ramp.wav");
  auto decoder =
      std::make_unique<audiolib::FileDecoder>(gate.context(), "wav", audiolib::SampleType::Float32);
  audiolib::FileStream stream(std::move(decoder), "ramp.wav",
                              BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_ASYNCFILE, 0);

  gate.Close();
  std::vector<float> got;
  std::vector<float> block(kRate / 10);
  // A block taken makes room: the stream's thread reads on and waits at the gate.
  std::optional<audiolib::ReadResult> first = ReadWithin(stream, block.data(), block.size(), gate);
  ASSERT_TRUE(first) << "the first read waited for the file";
  got.insert(got.end(), block.begin(), block.begin() + static_cast<long>(first->bytes / sizeof(float)));
  ASSERT_TRUE(gate.WaitForAWaitingRead()) << "no thread reads the file ahead";

  // What was decoded ahead is there; then the data is late, and no read waits for it.
  bool late = false;
  while (!late && got.size() < samples.size()) {
    const auto result = ReadWithin(stream, block.data(), block.size(), gate);
    ASSERT_TRUE(result) << "a read waited for the file after " << got.size() << " frames";
    ASSERT_FALSE(result->ended);
    got.insert(got.end(), block.begin(), block.begin() + static_cast<long>(result->bytes / sizeof(float)));
    late = result->bytes == 0;
  }
  EXPECT_TRUE(late) << "the whole file was there before the gate closed";
  EXPECT_GE(got.size(), static_cast<size_t>(kRate / 2)) << "about a second was decoded ahead";

  gate.Open();
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    const audiolib::ReadResult result = stream.Read(block.data(), block.size() * sizeof(float));
    got.insert(got.end(), block.begin(), block.begin() + static_cast<long>(result.bytes / sizeof(float)));
    ended = result.ended;
    if (result.bytes == 0 && !ended) std::this_thread::yield();  // the stream's thread catches up
  }
  EXPECT_TRUE(ended);
  ASSERT_EQ(got.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(got[i], samples[i]) << "frame " << i;
  stream.Free();
}

void CountSync(HSYNC, DWORD, DWORD, void* user) { ++*static_cast<int*>(user); }

// Reads `frames` frames (fewer at the end) in blocks of `blockFrames`; a read that gives nothing
// while the stream's thread catches up is made again.
std::vector<float> ReadFrames(HSTREAM stream, size_t frames, size_t blockFrames) {
  std::vector<float> all;
  std::vector<float> block(blockFrames);
  const auto deadline = std::chrono::steady_clock::now() + kBound;
  while (all.size() < frames && std::chrono::steady_clock::now() < deadline) {
    const size_t want = std::min(blockFrames, frames - all.size());
    const DWORD got = BASS_ChannelGetData(stream, block.data(), static_cast<DWORD>(want * sizeof(float)));
    if (got == static_cast<DWORD>(-1)) break;
    all.insert(all.end(), block.begin(), block.begin() + got / sizeof(float));
    if (got == 0) std::this_thread::yield();
  }
  return all;
}

// Decoded ahead or not, a stream gives the same samples, positions and syncs when it loops,
// seeks and ends.
TEST(FileReadAhead, LoopsSeeksAndEndsAsAStreamDecodedInItsReadersThread) {
  TempDir dir;
  const std::vector<float> ramp = Ramp(1000);
  WriteWav(dir / "ramp.wav", ramp, kRate, 1, 32);
  for (const DWORD extra : {DWORD{0}, BASS_ASYNCFILE}) {
    SCOPED_TRACE(extra ? "decoded ahead" : "decoded by the reader");
    const HSTREAM stream = BASS_StreamCreateFile(
        0, (dir / "ramp.wav").c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_SAMPLE_LOOP | extra);
    ASSERT_NE(stream, 0u);
    BASS_CHANNELINFO info{};
    ASSERT_TRUE(BASS_ChannelGetInfo(stream, &info));
    EXPECT_EQ(info.flags & BASS_ASYNCFILE, 0u);
    int passes = 0;
    int ends = 0;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_POS, 100 * sizeof(float), CountSync, &passes), 0u);
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, CountSync, &ends), 0u);

    const std::vector<float> looped = ReadFrames(stream, 2500, 700);
    ASSERT_EQ(looped.size(), 2500u);
    for (size_t i = 0; i < looped.size(); ++i) ASSERT_EQ(looped[i], ramp[i % 1000]) << "frame " << i;
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 500 * sizeof(float));
    EXPECT_EQ(passes, 3);

    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 250 * sizeof(float), BASS_POS_BYTE));
    const std::vector<float> afterSeek = ReadFrames(stream, 100, 64);
    ASSERT_EQ(afterSeek.size(), 100u);
    for (size_t i = 0; i < afterSeek.size(); ++i) ASSERT_EQ(afterSeek[i], ramp[250 + i]) << "frame " << i;

    // Without the loop flag the stream ends once, at the end of the file.
    BASS_ChannelFlags(stream, 0, BASS_SAMPLE_LOOP);
    ASSERT_TRUE(BASS_ChannelSetPosition(stream, 900 * sizeof(float), BASS_POS_BYTE));
    const std::vector<float> tail = ReadFrames(stream, 1000, 64);
    EXPECT_EQ(tail.size(), 100u);
    EXPECT_EQ(BASS_ChannelGetData(stream, nullptr, 0), static_cast<DWORD>(-1));
    EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ENDED);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(BASS_StreamFree(stream));
  }
}

// A file far shorter than what is decoded ahead restarts many times within it.
TEST(FileReadAhead, KeepsEveryRestartOfAShortLoopingFile) {
  TempDir dir;
  const std::vector<float> ramp = Ramp(100);
  WriteWav(dir / "short.wav", ramp, kRate, 1, 32);
  for (const DWORD extra : {DWORD{0}, BASS_ASYNCFILE}) {
    SCOPED_TRACE(extra ? "decoded ahead" : "decoded by the reader");
    const HSTREAM stream = BASS_StreamCreateFile(
        0, (dir / "short.wav").c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT | BASS_SAMPLE_LOOP | extra);
    ASSERT_NE(stream, 0u);
    int passes = 0;
    ASSERT_NE(BASS_ChannelSetSync(stream, BASS_SYNC_POS, 10 * sizeof(float), CountSync, &passes), 0u);
    // Blocks shorter than the file: each holds one restart at most, so every pass fires the sync.
    const std::vector<float> looped = ReadFrames(stream, 20050, 64);
    ASSERT_EQ(looped.size(), 20050u);
    for (size_t i = 0; i < looped.size(); ++i) ASSERT_EQ(looped[i], ramp[i % 100]) << "frame " << i;
    EXPECT_EQ(BASS_ChannelGetPosition(stream, BASS_POS_BYTE), 50 * sizeof(float));
    EXPECT_EQ(passes, 201);
    EXPECT_TRUE(BASS_StreamFree(stream));
  }
}

}  // namespace
