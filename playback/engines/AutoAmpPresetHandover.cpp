#include "playback/engines/AutoAmpPresetHandover.h"

TAutoAmpPresetHandover::TAutoAmpPresetHandover() {
  const TAutoAmpPreset defaults;
  targetLev_.store(defaults.target_lev);
  quietLev_.store(defaults.quiet_lev);
  rate_.store(defaults.rate);
  delay_.store(defaults.delay);
}

// The stores of the values are releases, so the odd sequence stored before them cannot be seen
// after them; the reader's loads are acquires, so its second look at the sequence cannot come
// before them. A reader that saw any new value therefore sees a changed sequence.
void TAutoAmpPresetHandover::Publish(const TAutoAmpPreset& preset) {
  std::lock_guard<std::mutex> lock(writers_);
  const uint32_t sequence = sequence_.load(std::memory_order_relaxed);
  sequence_.store(sequence + 1, std::memory_order_relaxed);
  targetLev_.store(preset.target_lev, std::memory_order_release);
  quietLev_.store(preset.quiet_lev, std::memory_order_release);
  rate_.store(preset.rate, std::memory_order_release);
  delay_.store(preset.delay, std::memory_order_release);
  const uint32_t next = sequence + 2 == 0 ? 2 : sequence + 2;  // skip 0 when it wraps
  sequence_.store(next, std::memory_order_release);
}

bool TAutoAmpPresetHandover::TakeIfNew(uint32_t& seenVersion, TAutoAmpPreset& preset) const {
  const uint32_t before = sequence_.load(std::memory_order_acquire);
  if (before == seenVersion || (before & 1u) != 0) return false;
  TAutoAmpPreset taken;
  taken.target_lev = targetLev_.load(std::memory_order_acquire);
  taken.quiet_lev = quietLev_.load(std::memory_order_acquire);
  taken.rate = rate_.load(std::memory_order_acquire);
  taken.delay = delay_.load(std::memory_order_acquire);
  if (sequence_.load(std::memory_order_relaxed) != before) return false;
  preset = taken;
  seenVersion = before;
  return true;
}
