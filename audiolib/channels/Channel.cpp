/*
 * Implements the shared behaviour of every channel. Read takes the read lock, asks the subclass
 * for data, runs the DSP chain (through a float buffer when asked), advances the position with its
 * syncs and marks the end. Seeks and taken-back ends count a restart and pass up the chain of
 * mixers holding the channel. Free takes the same lock, so it waits for a read in progress. Mixer
 * membership is a weak pointer under its own mutex.
 */
#include "audiolib/channels/Channel.h"

#include "audiolib/base/Config.h"
#include "audiolib/base/ErrorState.h"

namespace audiolib {

Channel::Channel(const SampleFormat& format, DWORD flags, DWORD ctype, int device)
    : format_(format), flags_(flags), ctype_(ctype), device_(device), dsps_(format.chans) {}

DWORD Channel::SetFlags(DWORD flags, DWORD mask) {
  // Bits this kind of channel may not change are dropped from the mask, so they keep their value
  // whatever `flags` says.
  mask &= ChangeableFlags();
  DWORD current = flags_.load();
  // On failure `current` is reloaded, so the new value is rebuilt from the latest flags and
  // concurrent changes to other bits survive. For example, current 1010, mask 0011 and flags 0001
  // give 1001.
  while (!flags_.compare_exchange_weak(current, (current & ~mask) | (flags & mask))) {
  }
  // `current` now holds the value that was replaced, so this is exactly what was stored.
  return (current & ~mask) | (flags & mask);
}

QWORD Channel::LengthBytes() const { throw AudioError(BASS_ERROR_NOTAVAIL); }

void Channel::Seek(QWORD) { throw AudioError(BASS_ERROR_NOTFILE); }

void Channel::SetPositionBytes(QWORD bytes) {
  {
    std::lock_guard lock(readMutex_);
    if (freed_) throw AudioError(BASS_ERROR_HANDLE);
    // Rounds down to a whole frame: with 4 bytes per frame, 10 becomes 8.
    bytes -= bytes % format_.BytesPerFrame();
    // If Seek throws, the position, the end and the restart count stay as they were.
    Seek(bytes);
    positionBytes_.store(bytes, std::memory_order_relaxed);
    ended_ = false;
    ++restarts_;
  }
  // What the mixers above had read ahead of this channel is stale now, and a mixer that had
  // ended with it has data again.
  RestartMixers(false);
}

bool Channel::Restart(bool onlyIfEnded) {
  std::lock_guard lock(readMutex_);
  if (onlyIfEnded && !ended_) return false;
  ended_ = false;
  ++restarts_;
  return true;
}

void Channel::RestartMixers(bool onlyIfEnded) {
  // Stops at the first mixer that declines the restart (not ended, when `onlyIfEnded`), or when no
  // mixer holds the channel.
  for (std::shared_ptr<Channel> owner = mixer(); owner && owner->Restart(onlyIfEnded);
       owner = owner->mixer()) {
  }
}

void Channel::ClearEnded() {
  // Mixers are restarted only when this channel had in fact ended.
  if (Restart(true)) RestartMixers(true);
}

ReadResult Channel::Read(void* buffer, size_t bytes) {
  std::lock_guard lock(readMutex_);
  const bool readable = !freed_ && !ended_;
  // Result for a freed or ended channel: zero bytes, marked ended, and marked freed when it was
  // freed.
  ReadResult result{0, true, freed_};
  if (readable) {
    bytes -= bytes % format_.BytesPerFrame();
    result = Produce(buffer, bytes);
  }
  // Read before AdvancePosition, so this is the position of the first byte produced.
  result.fromPositionBytes = positionBytes_.load(std::memory_order_relaxed);
  result.restarts = restarts_.load();
  // A freed or ended channel runs no DSP, fires no sync and keeps its position.
  if (!readable) return result;
  if (result.bytes > 0) {
    RunDsps(buffer, result.bytes);
    AdvancePosition(result);
  }
  // END fires once per ending: later reads find `ended_` set and produce nothing until a seek or
  // restart clears it.
  if (result.ended) {
    ended_ = true;
    syncs_.FireEnd(handle_);
  }
  return result;
}

void Channel::RunDsps(void* buffer, size_t bytes) {
  const bool wantsFloat = Config::Instance().floatDsp() || dsps_.HasEffects();
  // Float data, no wish for float, or an empty chain: the procedures run on the native buffer in
  // place.
  if (format_.type == SampleType::Float32 || !wantsFloat || dsps_.IsEmpty()) {
    dsps_.Run(handle_, buffer, static_cast<DWORD>(bytes));
    return;
  }
  // Counts samples over all channels: 1024 bytes of 2-byte samples give 512 floats, so DSPs see
  // 2048 bytes.
  const size_t samples = bytes / format_.BytesPerSample();
  // The buffer only grows and is reused on later reads.
  if (dspFloats_.size() < samples) dspFloats_.resize(samples);
  ToFloat(buffer, format_.type, samples, dspFloats_.data());
  dsps_.Run(handle_, dspFloats_.data(), static_cast<DWORD>(samples * sizeof(float)));
  FromFloat(dspFloats_.data(), format_.type, samples, buffer);
}

void Channel::AdvancePosition(const ReadResult& result) {
  const QWORD from = positionBytes_.load(std::memory_order_relaxed);
  if (result.restartAtBytes == ReadResult::kNoRestart) {
    positionBytes_.store(from + result.bytes, std::memory_order_relaxed);
    syncs_.FirePositions(handle_, from, from + result.bytes);
    return;
  }
  // A loop back to the start: syncs up to the end, then from position 0 again.
  syncs_.FirePositions(handle_, from, from + result.restartAtBytes);
  // Example: starting at 10000 with 4000 bytes and restartAtBytes 1500, syncs cover 10000–11500
  // and then 0–2500, and the position becomes 2500.
  const QWORD after = result.bytes - result.restartAtBytes;
  positionBytes_.store(after, std::memory_order_relaxed);
  syncs_.FirePositions(handle_, 0, after);
}

void Channel::Stop() {
  std::lock_guard lock(readMutex_);
  ended_ = true;
}

DWORD Channel::Activity() const {
  const PlaybackState playback = playback_.load();
  // A draining channel counts as playing even when its data has ended.
  if (playback == PlaybackState::Draining) return BASS_ACTIVE_PLAYING;
  if (playback == PlaybackState::Stopped || ended_.load()) return BASS_ACTIVE_STOPPED;
  if (playback == PlaybackState::Paused) return BASS_ACTIVE_PAUSED;
  const std::shared_ptr<Channel> owner = mixer();
  // Never played, not decode-only and in no mixer: nothing will ever read it.
  if (playback == PlaybackState::Idle && (flags() & BASS_STREAM_DECODE) == 0 && !owner) {
    return BASS_ACTIVE_STOPPED;
  }
  if (owner && owner->HoldsPaused(*this)) return BASS_ACTIVE_PAUSED;
  if (playback == PlaybackState::WaitingForDevice || Stalled()) return BASS_ACTIVE_STALLED;
  return BASS_ACTIVE_PLAYING;
}

DWORD Channel::GetData(void* buffer, DWORD length) {
  if (const size_t fftSize = FftSizeOf(length)) return GetSpectrum(buffer, fftSize);
  if (length & BASS_DATA_FFT256) throw AudioError(BASS_ERROR_ILLPARAM);
  // A null buffer is accepted only for a zero length.
  if (!buffer && length > 0) throw AudioError(BASS_ERROR_ILLPARAM);
  const ReadResult result = Read(buffer, length);
  if (result.freed) throw AudioError(BASS_ERROR_HANDLE);
  // An ended read that still returned bytes hands them back; ENDED comes only when nothing was
  // read.
  if (result.ended && result.bytes == 0) throw AudioError(BASS_ERROR_ENDED);
  return static_cast<DWORD>(result.bytes);
}

DWORD Channel::GetSpectrum(void* magnitudes, size_t fftSize) {
  if (!HasOwnData()) throw AudioError(BASS_ERROR_NOTAVAIL);
  if (!magnitudes) throw AudioError(BASS_ERROR_ILLPARAM);
  // The lock is recursive: Read takes it again. Holding it here keeps the shared sample buffer to
  // this call.
  std::lock_guard lock(readMutex_);
  // One block of fftSize frames: 512 frames of stereo is 1024 samples.
  const size_t samples = fftSize * format_.chans;
  // Float samples are at least as wide as any format, so the raw block fits in front of them.
  if (spectrumSamples_.size() < samples) spectrumSamples_.resize(samples);
  const ReadResult result = Read(spectrumSamples_.data(), fftSize * format_.BytesPerFrame());
  if (result.freed) throw AudioError(BASS_ERROR_HANDLE);
  if (result.ended && result.bytes == 0) throw AudioError(BASS_ERROR_ENDED);
  const size_t frames = result.bytes / format_.BytesPerFrame();
  if (format_.type != SampleType::Float32) {
    // Widen in place from the back so no sample is overwritten before it is read.
    const size_t count = frames * format_.chans;
    const size_t width = format_.BytesPerSample();
    const auto* raw = reinterpret_cast<const BYTE*>(spectrumSamples_.data());
    for (size_t i = count; i-- > 0;) ToFloat(raw + i * width, format_.type, 1, &spectrumSamples_[i]);
  }
  fft_.Analyse(spectrumSamples_.data(), frames, format_.chans, fftSize,
               static_cast<float*>(magnitudes));
  // The magnitudes are half the FFT size: 512 gives 256 floats, which is 1024 bytes.
  return static_cast<DWORD>(fftSize / 2 * sizeof(float));
}

void Channel::Free() {
  {
    // Taking the read lock waits for a Read in progress; any read after this sees `freed_` and
    // produces nothing.
    std::lock_guard lock(readMutex_);
    freed_ = true;
  }
  syncs_.FireFree(handle_);
  // The mixer drops its hold on this channel.
  if (std::shared_ptr<Channel> owner = mixer()) owner->ReleaseSource(*this);
  OnFreed();
}

bool Channel::HoldsPaused(const Channel&) const { return false; }

bool Channel::ReleaseSource(const Channel&) { return false; }

std::shared_ptr<Channel> Channel::mixer() const {
  std::lock_guard lock(mixerMutex_);
  // Null once the mixer has been destroyed, as well as when the channel was never attached.
  return mixer_.lock();
}

bool Channel::AttachToMixer(const std::shared_ptr<Channel>& mixer) {
  std::lock_guard lock(mixerMutex_);
  // An expired mixer does not block attaching to a new one.
  if (mixer_.lock()) return false;
  mixer_ = mixer;
  return true;
}

void Channel::DetachFromMixer() {
  std::lock_guard lock(mixerMutex_);
  mixer_.reset();
}

}  // namespace audiolib
