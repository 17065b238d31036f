/*
 * Turns one channel's data into blocks at the mixer's rate and channel layout and adds them to the
 * mix. MixInto drives each block. It notices seeks, applies the start delay and length limit, and
 * calls Render, which reads through PullRouted and, when the rates differ, through Resample. It
 * then applies the channel's volume and this entry's envelope. The position is a base source
 * position plus the mixer frames played since, published under positionMutex_.
 */
#include "audiolib/mixer/MixerSource.h"

#include <algorithm>

#include "audiolib/base/Config.h"
#include "audiolib/channels/Channel.h"

namespace audiolib {

namespace {
template <class T>
void Reserve(std::vector<T>& buffer, size_t count) {
  if (buffer.size() < count) buffer.resize(count);
}
}  // namespace

MixerSource::MixerSource(std::shared_ptr<Channel> channel, const SampleFormat& mixerFormat,
                         DWORD flags, SourceSchedule schedule, VolumeScale volumeScale)
    : channel_(std::move(channel)),
      sourceFormat_(channel_->format()),
      mixerChans_(mixerFormat.chans),
      mixerRate_(mixerFormat.rate),
      flags_(flags),
      volumeScale_(volumeScale),
      routing_(sourceFormat_.chans, mixerFormat.chans, flags),
      startDelayFrames_(schedule.startDelayFrames),
      lengthFrames_(schedule.lengthFrames),
      restartsSeen_(channel_->Restarts()),
      basePositionBytes_(channel_->PositionBytes()) {
  if (sourceFormat_.rate != mixerFormat.rate) {
    // Resampled after routing: a downmix then resamples fewer channels.
    resampler_ = std::make_unique<Resampler>(sourceFormat_.rate, mixerFormat.rate, mixerChans_);
  }
}

DWORD MixerSource::SetFlags(DWORD flags, DWORD mask) {
  mask &= kChangeableFlags;
  DWORD current = flags_.load();
  // Retries until no other thread changed the flags in between; `current` is refreshed on each
  // failure, so the result is built from the value actually replaced.
  while (!flags_.compare_exchange_weak(current, (current & ~mask) | (flags & mask))) {
  }
  return (current & ~mask) | (flags & mask);
}

QWORD MixerSource::PositionBytes() const {
  std::lock_guard lock(positionMutex_);
  const QWORD played = playedFramesShared_ - std::min(playedFramesShared_, baseFrame_);
  // Mixer frames become source frames by the rate ratio: 4410 mixer frames at 44100 Hz, for a
  // 22050 Hz source, are 2205 source frames.
  const QWORD sourceFrames = played * sourceFormat_.rate / mixerRate_;
  return basePositionBytes_ + sourceFrames * sourceFormat_.BytesPerFrame();
}

void MixerSource::StartOver(uint64_t restarts) {
  restartsSeen_ = restarts;
  if (resampler_) resampler_->Reset();
  sourceEnded_ = false;
  // A source that has already played up to its length limit stays finished even after a seek.
  if (!LengthReached()) finished_ = false;
  Rebase(channel_->PositionBytes(), playedFrames_);
}

void MixerSource::Rebase(QWORD positionBytes, size_t frame) {
  std::lock_guard lock(positionMutex_);
  basePositionBytes_ = positionBytes;
  baseFrame_ = frame;
}

size_t MixerSource::PullRouted(size_t frames, size_t framesDone) {
  if (sourceEnded_ || frames == 0) return 0;
  const size_t samples = frames * sourceFormat_.chans;
  Reserve(raw_, samples);
  const ReadResult result = channel_->Read(raw_.data(), frames * sourceFormat_.BytesPerFrame());
  if (!result.freed && result.restarts != restartsSeen_) {
    // Seeked after this block began.
    restartsSeen_ = result.restarts;
    if (resampler_) resampler_->Reset();
    // The new data plays after the frames of this block that were already rendered, so the base
    // frame is offset by framesDone.
    Rebase(result.fromPositionBytes, playedFrames_ + framesDone);
  }
  // A source that an END sync seeked back during the read goes on from where it was sent.
  restartedInRead_ = !result.freed && channel_->Restarts() != result.restarts;
  sourceEnded_ = result.ended && !restartedInRead_;
  gone_ = result.freed;
  const size_t got = result.bytes / sourceFormat_.BytesPerFrame();
  float* source = raw_.data();
  if (sourceFormat_.type != SampleType::Float32) {
    Reserve(sourceFloat_, samples);
    ToFloat(raw_.data(), sourceFormat_.type, got * sourceFormat_.chans, sourceFloat_.data());
    source = sourceFloat_.data();
  }
  Reserve(routed_, frames * mixerChans_);
  // Reads and routes into buffers of this source only, so the samples may be changed in place.
  routedData_ = routing_.Route(source, got, routed_.data());
  return got;
}

size_t MixerSource::Resample(size_t frames) {
  Reserve(resampled_, frames * mixerChans_);
  float* out = resampled_.data();
  size_t have = resampler_->Convert(nullptr, 0, out, frames);
  while (have < frames && !sourceEnded_) {
    const size_t got = PullRouted(resampler_->InputFramesFor(frames - have), have);
    // A read that gives nothing without an end leaves the block short instead of looping on.
    if (got == 0 && !sourceEnded_) break;  // a dry push source: silence for the rest
    have += resampler_->Convert(routedData_, got, out + have * mixerChans_, frames - have);
  }
  if (sourceEnded_ && have < frames) {
    const size_t tail = resampler_->Flush(out + have * mixerChans_, frames - have);
    have += tail;
    // The source is finished only when even the resampler's flushed tail falls short; a full block
    // leaves it unfinished until a later call.
    if (have < frames) finished_ = true;
  }
  return have;
}

size_t MixerSource::Render(size_t frames, float*& data) {
  if (resampler_) {
    data = resampled_.data();
    const size_t got = Resample(frames);
    data = resampled_.data();
    return got;
  }
  size_t got = PullRouted(frames, 0);
  data = routedData_;
  while (got < frames && restartedInRead_ && !sourceEnded_) {
    // The rest of the block comes from the new position; both parts are gathered in resampled_,
    // which a source at the mixer's rate does not otherwise use.
    Reserve(resampled_, frames * mixerChans_);
    if (data != resampled_.data()) std::copy_n(data, got * mixerChans_, resampled_.data());
    data = resampled_.data();
    const size_t more = PullRouted(frames - got, got);
    std::copy_n(routedData_, more * mixerChans_, data + got * mixerChans_);
    got += more;
    if (more == 0) break;
  }
  finished_ = sourceEnded_;
  return got;
}

size_t MixerSource::MixInto(float* mix, size_t frames) {
  if (const uint64_t restarts = channel_->Restarts(); !gone_ && restarts != restartsSeen_) {
    StartOver(restarts);
  }
  if (finished_ || Paused()) return 0;
  // The delay is used up block by block: a 1500-frame delay with 1024-frame blocks gives 1024
  // silent frames, then 476 more before the source starts.
  const size_t delay = std::min(frames, startDelayFrames_);
  startDelayFrames_ -= delay;
  size_t wanted = frames - delay;
  if (lengthFrames_ > 0) wanted = std::min(wanted, lengthFrames_ - playedFrames_);
  // Nothing is left to render in this block, so the source covers only its silence.
  if (wanted == 0) return delay;
  float* data = nullptr;
  size_t got = Render(wanted, data);
  const VolumeCurve curve = volumeScale_ == VolumeScale::ConfiguredCurve
                                ? Config::Instance().volumeCurve()
                                : VolumeCurve::Linear;
  // Apply returns how many frames play before a fade to stop ends; fewer than `got` means the
  // source stops within this block.
  const size_t beforeStop = channel_->volume().Apply(data, got, mixerChans_, mixerRate_, curve);
  if (beforeStop < got) {
    // The end of a fade to -1: the source stops here.
    channel_->Stop();
    finished_ = true;
    got = beforeStop;
  }
  envelope_.Apply(data, got, mixerChans_, playedFrames_);
  playedFrames_ += got;
  {
    std::lock_guard lock(positionMutex_);
    // Copied under the lock, so PositionBytes on another thread reads it consistently with the
    // base values.
    playedFramesShared_ = playedFrames_;
  }
  if (lengthFrames_ > 0 && playedFrames_ >= lengthFrames_) finished_ = true;
  float* target = mix + delay * mixerChans_;
  const size_t samples = got * mixerChans_;
  // Samples are added after the delay's frames, which keep the zeros the mixer wrote.
  for (size_t i = 0; i < samples; ++i) target[i] += data[i];
  return delay + got;
}

}  // namespace audiolib
