#pragma once
// Hands an automatic-gain preset from the thread that changes it to the thread that mixes, without
// a lock on the mixing side (a sequence lock over atomic values): the mixing thread never waits,
// never allocates, and never sees a half-written preset.
#include <atomic>
#include <cstdint>
#include <mutex>

#include "playback/engines/AutoAmpPreset.h"

class TAutoAmpPresetHandover {
 public:
  TAutoAmpPresetHandover();

  // Makes `preset` the current one. Any thread; writers queue on a lock the reader never takes.
  void Publish(const TAutoAmpPreset& preset);

  // The reader's side, for one thread at a time (the mixing thread). When a preset was published
  // since the one whose version is in `seenVersion`, copies it to `preset`, stores its version
  // in `seenVersion` and returns true; else (also while a writer is busy) returns false and
  // leaves both alone. Start with seenVersion 0 to get the current preset.
  bool TakeIfNew(uint32_t& seenVersion, TAutoAmpPreset& preset) const;

 private:
  std::mutex writers_;
  std::atomic<uint32_t> sequence_{2};  // odd while a writer is busy; 0 is never a version
  std::atomic<float> targetLev_, quietLev_, rate_, delay_;
};
