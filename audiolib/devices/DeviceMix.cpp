/*
 * Mixes the channels playing on one output device into its buffer. Every change made under mutex_
 * builds a new entry list and swaps the shared pointer. Render takes a snapshot under the lock and
 * mixes it after releasing the lock. When a source finishes, its channel moves to draining_
 * together with the frame its last sample lands on. SettleDrained then marks it Stopped once the
 * device reports that many frames played; Stop, StopAll and a restart end the draining sooner. The
 * removed flag lets Render and DropFinished skip entries that changed after their snapshot was
 * taken.
 */
#include "audiolib/devices/DeviceMix.h"

#include <algorithm>

#include "audiolib/base/ErrorState.h"

namespace audiolib {

namespace {
// Channels are mixed in blocks of at most this many frames, so their buffers stay small however
// far ahead the device renders.
constexpr size_t kBlockFrames = 2048;
}  // namespace

DeviceMix::DeviceMix(DWORD sampleRate, DWORD channels)
    : sampleRate_(sampleRate), channels_(channels), entries_(std::make_shared<EntryList>()) {}

// Matches by identity of the Channel object. Callers hold mutex_.
std::shared_ptr<DeviceMix::Entry> DeviceMix::Find(const Channel& channel) const {
  for (const auto& entry : *entries_) {
    if (entry->channel.get() == &channel) return entry;
  }
  return nullptr;
}

void DeviceMix::Replace(EntryList entries) { entries_ = std::make_shared<const EntryList>(std::move(entries)); }

void DeviceMix::Remove(const std::shared_ptr<Entry>& entry) {
  // The flag is set before the swap, so a Render still holding the old list skips this entry.
  entry->removed = true;
  EntryList entries = *entries_;
  std::erase(entries, entry);
  Replace(std::move(entries));
}

void DeviceMix::Play(const std::shared_ptr<Channel>& channel, bool restart) {
  if (restart) {
    try {
      // The seek runs before the lock is taken. Errors other than AudioError propagate out of
      // Play.
      channel->SetPositionBytes(0);
    } catch (const AudioError&) {
      // A stream that cannot seek (a splitter, a push stream) restarts where it is.
    }
  }
  std::lock_guard lock(mutex_);
  // While the device is lost, channels that start playing report WaitingForDevice instead of
  // Playing.
  const PlaybackState playing = deviceLost_ ? PlaybackState::WaitingForDevice : PlaybackState::Playing;
  const std::shared_ptr<Entry> existing = Find(*channel);
  if (existing && !restart) {
    // Without a restart, an existing entry only has its pause cleared and keeps its source
    // position.
    existing->source->SetFlags(0, BASS_MIXER_CHAN_PAUSE);
    channel->SetPlayback(playing);
    return;
  }
  auto entry = std::make_shared<Entry>();
  entry->channel = channel;
  entry->source = std::make_unique<MixerSource>(channel, SampleFormat{sampleRate_, channels_, SampleType::Float32},
                                                0, SourceSchedule{}, VolumeScale::ConfiguredCurve);
  // A restart builds a fresh source and drops the old entry, so the channel is listed only once.
  if (existing) Remove(existing);
  EntryList entries = *entries_;
  entries.push_back(std::move(entry));
  Replace(std::move(entries));
  channel->SetPlayback(playing);
}

int DeviceMix::Pause(const Channel& channel) {
  std::lock_guard lock(mutex_);
  const std::shared_ptr<Entry> entry = Find(channel);
  if (!entry) return BASS_ERROR_NOPLAY;
  if (entry->source->Paused()) return BASS_ERROR_ALREADY;
  entry->source->SetFlags(BASS_MIXER_CHAN_PAUSE, BASS_MIXER_CHAN_PAUSE);
  entry->channel->SetPlayback(PlaybackState::Paused);
  return BASS_OK;
}

bool DeviceMix::Stop(const Channel& channel) {
  std::lock_guard lock(mutex_);
  const auto drained = std::find_if(draining_.begin(), draining_.end(),
                                    [&](const auto& entry) { return entry->channel.get() == &channel; });
  if (drained != draining_.end()) {
    PlaybackState draining = PlaybackState::Draining;
    (*drained)->channel->CompareAndSetPlayback(draining, PlaybackState::Stopped);
    draining_.erase(drained);
  }
  const std::shared_ptr<Entry> entry = Find(channel);
  // A channel found only among the draining ones is settled above, yet the call still returns
  // false.
  if (!entry) return false;
  Remove(entry);
  entry->channel->SetPlayback(PlaybackState::Stopped);
  return true;
}

void DeviceMix::StopAll() {
  std::lock_guard lock(mutex_);
  for (const auto& entry : *entries_) {
    entry->removed = true;
    entry->channel->SetPlayback(PlaybackState::Stopped);
  }
  for (const auto& entry : draining_) {
    PlaybackState draining = PlaybackState::Draining;
    entry->channel->CompareAndSetPlayback(draining, PlaybackState::Stopped);
  }
  draining_.clear();
  Replace({});
}

void DeviceMix::SetDeviceLost(bool lost) {
  std::lock_guard lock(mutex_);
  deviceLost_ = lost;
  for (const auto& entry : *entries_) {
    // Paused channels keep reporting Paused through loss and return of the device.
    if (entry->source->Paused()) continue;
    entry->channel->SetPlayback(lost ? PlaybackState::WaitingForDevice : PlaybackState::Playing);
  }
}

bool DeviceMix::HasChannels() const {
  std::lock_guard lock(mutex_);
  return !entries_->empty();
}

bool DeviceMix::IsIdle() const {
  std::lock_guard lock(mutex_);
  return entries_->empty() && draining_.empty();
}

void DeviceMix::Render(float* out, size_t frames, uint64_t firstFrame) {
  // Frames that no source covers stay silent.
  std::fill_n(out, frames * channels_, 0.0f);
  std::shared_ptr<const EntryList> rendered;
  {
    std::lock_guard lock(mutex_);
    rendered = entries_;
  }
  for (size_t done = 0; done < frames;) {
    // For example, 5000 frames are mixed in blocks of 2048, 2048 and 904.
    const size_t block = std::min(kBlockFrames, frames - done);
    for (const auto& entry : *rendered) {
      if (entry->removed || entry->source->Finished()) continue;
      const size_t covered = entry->source->MixInto(out + done * channels_, block);
      // The frame where the channel's sound ends on the device clock. For example, with firstFrame
      // 1000, the block at done 2048 and 300 frames covered, it ends at 3348.
      if (entry->source->Finished()) entry->endFrame = firstFrame + done + covered;
    }
    done += block;
  }
  DropFinished(*rendered);
}

void DeviceMix::DropFinished(const EntryList& rendered) {
  std::lock_guard lock(mutex_);
  for (const auto& entry : rendered) {
    // A removed entry was stopped or replaced by a restart meanwhile: its channel is not ours to stop.
    if (entry->removed || (!entry->source->Finished() && !entry->source->Gone())) continue;
    Remove(entry);
    if (entry->source->Gone()) {
      entry->channel->SetPlayback(PlaybackState::Stopped);
    } else {
      entry->channel->SetPlayback(PlaybackState::Draining);
      draining_.push_back(entry);
    }
  }
}

void DeviceMix::SettleDrained(uint64_t playedFrames) {
  std::lock_guard lock(mutex_);
  std::erase_if(draining_, [&](const std::shared_ptr<Entry>& entry) {
    // An entry settles once playedFrames reaches its endFrame: an endFrame of 3348 settles when
    // 3348 frames have played.
    if (entry->endFrame > playedFrames) return false;
    PlaybackState draining = PlaybackState::Draining;
    entry->channel->CompareAndSetPlayback(draining, PlaybackState::Stopped);
    return true;
  });
}

}  // namespace audiolib
