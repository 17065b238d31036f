// One channel plugged into a mixer: its routing, schedule, envelope, resampler and read buffers.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "audiolib/channels/SampleFormat.h"
#include "audiolib/mixer/ChannelRouting.h"
#include "audiolib/mixer/Resampler.h"
#include "audiolib/mixer/VolumeEnvelope.h"

namespace audiolib {

class Channel;

// When a source plays in its mixer, in frames of the mixer.
struct SourceSchedule {
  size_t startDelayFrames = 0;  // silence before the source starts, from when it is added
  size_t lengthFrames = 0;      // the source ends in the mixer after this much; 0: no limit
};

// How a source's volume attribute becomes a gain. Inside a mixer it is always the linear gain (the
// playback engines give levels as 10^(dB/20)); a channel playing on an output device follows
// BASS_CONFIG_CURVE_VOL, the curve meant for a listener's volume control.
enum class VolumeScale { Linear, ConfiguredCurve };

// MixInto is called by the mixer's reader only; SetFlags, SetMatrix, the envelope and the
// position from any thread. Buffers grow to the largest block asked for and are then reused.
class MixerSource {
 public:
  // The source flags that BASS_Mixer_ChannelFlags may change after the source was added.
  static constexpr DWORD kChangeableFlags =
      BASS_MIXER_CHAN_PAUSE | BASS_STREAM_AUTOFREE | BASS_MIXER_CHAN_NORAMPIN;

  MixerSource(std::shared_ptr<Channel> channel, const SampleFormat& mixerFormat, DWORD flags,
              SourceSchedule schedule, VolumeScale volumeScale = VolumeScale::Linear);

  Channel& channel() const { return *channel_; }
  const std::shared_ptr<Channel>& shared() const { return channel_; }
  DWORD flags() const { return flags_.load(); }
  // Changes the kChangeableFlags bits of `mask` to those of `flags`; returns the new flags.
  DWORD SetFlags(DWORD flags, DWORD mask);
  bool Paused() const { return (flags() & BASS_MIXER_CHAN_PAUSE) != 0; }
  ChannelRouting& routing() { return routing_; }
  VolumeEnvelope& envelope() { return envelope_; }
  // The source's position in bytes of its own data as far as it has been mixed (data read ahead
  // into the resampler does not count), counted on from where it was last seeked to. Any thread.
  QWORD PositionBytes() const;

  // Adds up to `frames` frames of the source (routed, resampled, after its DSP chain, times its
  // volume and envelope) to `mix` (interleaved mixer channels), after any start delay left.
  // Returns the frames the source covered, delay included: fewer when a push source runs dry (the
  // rest of the block is silence), the source ends, reaches its length limit or stops at the end
  // of a fade. A paused source covers nothing and keeps its place.
  size_t MixInto(float* mix, size_t frames);
  // The source has ended (or reached its length limit) and everything it gave has been mixed.
  bool Finished() const { return finished_; }
  // The source was freed while still listed here: it counts as removed, not as ended.
  bool Gone() const { return gone_; }

 private:
  // Reads up to `frames` source frames and routes them into routed_; returns the frames read.
  // `framesDone`: the mixer frames of this block already rendered before these.
  size_t PullRouted(size_t frames, size_t framesDone);
  size_t Resample(size_t frames);
  // The source jumped (its Restarts() is now `restarts`): forget the old data and its end.
  void StartOver(uint64_t restarts);
  // The data read from now on begins at source position `positionBytes`, which plays at mixer
  // frame `frame` of this source.
  void Rebase(QWORD positionBytes, size_t frame);
  bool LengthReached() const { return lengthFrames_ > 0 && playedFrames_ >= lengthFrames_; }
  // Up to `frames` frames at the mixer's rate into *data; returns how many.
  size_t Render(size_t frames, float*& data);

  const std::shared_ptr<Channel> channel_;
  const SampleFormat sourceFormat_;
  const DWORD mixerChans_;
  const DWORD mixerRate_;
  std::atomic<DWORD> flags_;
  const VolumeScale volumeScale_;
  ChannelRouting routing_;
  VolumeEnvelope envelope_;
  std::unique_ptr<Resampler> resampler_;  // null when the rates match
  size_t startDelayFrames_;               // reader only: what is left of the delay
  const size_t lengthFrames_;
  size_t playedFrames_ = 0;               // reader only: mixer frames since the source started
  uint64_t restartsSeen_;                 // reader only: the source's Restarts() of its last data
  mutable std::mutex positionMutex_;
  size_t playedFramesShared_ = 0;         // guarded by positionMutex_, as the two below
  QWORD basePositionBytes_;               // the source's position at mixer frame baseFrame_
  size_t baseFrame_ = 0;
  bool sourceEnded_ = false;
  bool restartedInRead_ = false;          // the last read ran a sync that seeked the source
  bool finished_ = false;
  bool gone_ = false;

  std::vector<float> raw_;        // the source's own samples (any format fits)
  std::vector<float> sourceFloat_;
  std::vector<float> routed_;     // mixer channels at the source's rate
  float* routedData_ = nullptr;   // routed_, or the source's own samples when routing is identity
  std::vector<float> resampled_;  // mixer channels at the mixer's rate (or a block gathered in two)
};

}  // namespace audiolib
