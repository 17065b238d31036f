/*
 * Implements a recording channel: a device stream's real-time Capture writes floats into ring_,
 * and Produce, the channel's read, takes them out, converting through converter_ and to the
 * channel's sample type as needed. With a RECORDPROC, StartDelivering's capture thread reads
 * blocks and hands them to it. recording_ says whether samples can still arrive; once it is false,
 * a read that drains the ring reports the channel ended.
 */
#include "audiolib/devices/RecordStream.h"

#include <algorithm>

#include "audiolib/base/ErrorState.h"

namespace audiolib {

namespace {
constexpr size_t kProcBlockMs = 20;
}

// make_shared, so StartDelivering can later use weak_from_this.
std::shared_ptr<RecordStream> RecordStream::Start(const std::string& deviceId, const SampleFormat& format,
                                                  DWORD flags, int device, RECORDPROC* proc, void* user) {
  auto stream = std::make_shared<RecordStream>(format, flags, device, proc, user);
  stream->OpenAndStart(deviceId);
  return stream;
}

RecordStream::RecordStream(const SampleFormat& format, DWORD flags, int device, RECORDPROC* proc, void* user)
    : Channel(format, flags, BASS_CTYPE_STREAM, device),
      proc_(proc),
      user_(user) {}

RecordStream::~RecordStream() { EndRecording(); }

void RecordStream::OpenAndStart(const std::string& deviceId) {
  DeviceStreamRequest request;
  request.layer = DeviceLayer::Regular;
  request.direction = StreamDirection::Input;
  request.deviceId = deviceId;
  request.sampleRate = format().rate;
  request.channels = format().chans;
  request.acceptDeviceFormat = true;  // converted as it is read
  DeviceStreamCallbacks callbacks;
  callbacks.process = [this](float* samples, size_t frames) { Capture(samples, frames); };
  callbacks.onEvent = [this](DeviceStreamEvent event) {
    // The stream has stopped by itself; what was captured stays readable.
    if (event == DeviceStreamEvent::Back) return;
    recording_.store(false);
    SetPlayback(PlaybackState::Stopped);
  };
  // block_ holds 20 ms, at least one frame: 44100 Hz gives 882 frames, 3528 bytes at 4 bytes per
  // frame.
  if (proc_ != nullptr) {
    const size_t blockFrames = std::max<size_t>(1, format().rate * kProcBlockMs / 1000);
    block_.resize(blockFrames * format().BytesPerFrame());
  }
  // Held until Start, so an OnChannelStop elsewhere waits for stream_ to be complete. The ring is
  // kBufferMs at the device's format: 48000 Hz stereo gives 192000 floats.
  std::lock_guard lock(streamMutex_);
  stream_ = OpenDeviceStream(request, std::move(callbacks));
  deviceChans_ = stream_->Channels();
  ring_ = std::make_unique<SampleRing>(static_cast<size_t>(stream_->SampleRate()) * deviceChans_ * kBufferMs / 1000);
  if (stream_->SampleRate() != format().rate || deviceChans_ != format().chans) {
    converter_ = std::make_unique<CaptureConverter>(stream_->SampleRate(), deviceChans_, format().rate, format().chans);
  }
  // Set before Start so no early read reports the channel ended.
  recording_.store(true);
  SetPlayback(PlaybackState::Playing);  // active while it records
  stream_->Start();
}

void RecordStream::StartDelivering() {
  if (proc_ == nullptr) return;
  // A weak pointer, so the thread doesn't keep the channel alive; once it is gone the thread's
  // function returns false.
  std::weak_ptr<Channel> weak = weak_from_this();
  captureThread_ = std::make_unique<RecordCaptureThread>(
      [weak] {
        const std::shared_ptr<Channel> self = weak.lock();
        return self && static_cast<RecordStream&>(*self).DeliverToProc();
      },
      kCapturePeriodMs);
}

void RecordStream::Capture(const float* samples, size_t frames) {
  const size_t chans = deviceChans_;
  // Whole frames only: 480 stereo frames with 500 samples free writes 250 and drops 230.
  const size_t fitting = std::min(frames, ring_->Writable() / chans);
  ring_->Write(samples, fitting * chans);
  if (fitting < frames) droppedFrames_.fetch_add(frames - fitting, std::memory_order_relaxed);
}

// Loops while full blocks come back, so a backlog is emptied in one period; a FALSE from the
// procedure ends the recording.
bool RecordStream::DeliverToProc() {
  for (;;) {
    const ReadResult result = Read(block_.data(), block_.size());
    if (result.bytes > 0 && !proc_(handle(), block_.data(), static_cast<DWORD>(result.bytes), user_)) {
      OnChannelStop();
      return false;  // the procedure wants no more
    }
    if (result.ended || result.freed) return false;
    if (result.bytes < block_.size()) return true;  // drained: wait for the next period
  }
}

ReadResult RecordStream::Produce(void* buffer, size_t bytes) {
  // Read before looking at the ring: no sample arrives once recording has ended.
  const bool ended = !recording_.load();
  if (converter_) return ProduceConverted(buffer, bytes, ended);
  // Rounds bytes down to whole samples; non-float formats go through floats_.
  const size_t samples = bytes / format().BytesPerSample();
  size_t got = 0;
  if (format().type == SampleType::Float32) {
    got = ring_->Read(static_cast<float*>(buffer), samples);
  } else {
    if (floats_.size() < samples) floats_.resize(samples);
    got = ring_->Read(floats_.data(), samples);
    FromFloat(floats_.data(), format().type, got, buffer);
  }
  // Ended only if recording had stopped before the read and the ring is now empty.
  return ReadResult{got * format().BytesPerSample(), ended && ring_->Readable() == 0};
}

ReadResult RecordStream::ProduceConverted(void* buffer, size_t bytes, bool ended) {
  const size_t frames = bytes / format().BytesPerFrame();
  const bool isFloat = format().type == SampleType::Float32;
  if (!isFloat && floats_.size() < frames * format().chans) floats_.resize(frames * format().chans);
  float* out = isFloat ? static_cast<float*>(buffer) : floats_.data();
  const size_t got = converter_->Read(*ring_, out, frames, ended);
  if (!isFloat) FromFloat(floats_.data(), format().type, got * format().chans, buffer);
  // Ended once the converter, flushed, no longer fills what was asked.
  return ReadResult{got * format().BytesPerFrame(), ended && got < frames};
}

// Needs one whole device frame, deviceChans_ samples, to count as captured.
bool RecordStream::Stalled() const { return recording_.load() && ring_->Readable() < deviceChans_; }

void RecordStream::OnChannelStop() {
  std::lock_guard lock(streamMutex_);
  if (stream_) stream_->Stop();
  recording_.store(false);
  SetPlayback(PlaybackState::Stopped);
}

void RecordStream::OnFreed() { EndRecording(); }

// Shared by the destructor and OnFreed; the stream is stopped first and destroyed last, under
// streamMutex_.
void RecordStream::EndRecording() {
  OnChannelStop();
  captureThread_.reset();
  std::lock_guard lock(streamMutex_);
  stream_.reset();
}

}  // namespace audiolib
