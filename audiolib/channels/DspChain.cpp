/*
 * Keeps a channel's DSP procedures and effects in one priority-ordered list that is replaced,
 * never edited in place. Insert and Remove copy the list under mutex_ and publish the edited copy,
 * while Run walks a snapshot without the lock. Before each procedure is called, it is rechecked
 * against the current list and marked in calls_ under the lock. Remove can then wait in calls_,
 * once the new list is published, until no other thread is inside it.
 */
#include "audiolib/channels/DspChain.h"

#include <algorithm>

namespace audiolib {

DspChain::DspChain(DWORD chans) : chans_(chans), entries_(std::make_shared<const List>()) {}

void DspChain::Insert(Entry entry) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<List>(*entries_);
  const int priority = entry.priority;
  // The new entry goes before the first entry of strictly lower priority, which puts it after
  // every equal one: into 5, 3, 3, 1 a new 3 lands before the 1.
  auto at = std::find_if(next->begin(), next->end(),
                         [priority](const Entry& e) { return e.priority < priority; });
  next->insert(at, std::move(entry));
  entries_ = std::move(next);
}

void DspChain::Add(HDSP handle, DSPPROC* proc, void* user, int priority) {
  Insert(Entry{handle, proc, user, priority, nullptr});
}

void DspChain::AddEffect(HFX handle, std::shared_ptr<Effect> effect, int priority) {
  Insert(Entry{handle, nullptr, nullptr, priority, std::move(effect)});
}

bool DspChain::HasEffects() const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_->begin(), entries_->end(),
                     [](const Entry& e) { return e.effect != nullptr; });
}

bool DspChain::Remove(DWORD handle) {
  std::unique_lock lock(mutex_);
  auto next = std::make_shared<List>(*entries_);
  auto removed = std::erase_if(*next, [handle](const Entry& e) { return e.handle == handle; });
  if (removed == 0) return false;
  entries_ = std::move(next);
  calls_.WaitUntilReturned(lock, handle);
  return true;
}

bool DspChain::Listed(const std::shared_ptr<const List>& seen, DWORD handle) const {
  // An unchanged list still holds every entry of the snapshot, so the scan is skipped.
  if (entries_ == seen) return true;
  return std::any_of(entries_->begin(), entries_->end(),
                     [handle](const Entry& e) { return e.handle == handle; });
}

bool DspChain::IsEmpty() const {
  std::lock_guard lock(mutex_);
  return entries_->empty();
}

void DspChain::Run(DWORD channel, void* buffer, DWORD bytes) const {
  std::shared_ptr<const List> entries;
  {
    std::lock_guard lock(mutex_);
    entries = entries_;
  }
  for (const Entry& e : *entries) {
    if (e.effect) {
      // The frame count is bytes over one float per channel: 4096 bytes of stereo are 512 frames.
      e.effect->Process(static_cast<float*>(buffer), bytes / (sizeof(float) * chans_));
      continue;
    }
    {
      // Removed since the snapshot was taken: its user data may be gone already.
      std::lock_guard lock(mutex_);
      if (!Listed(entries, e.handle)) continue;
      calls_.Begin(e.handle);
    }
    e.proc(e.handle, channel, buffer, bytes, e.user);
    std::lock_guard lock(mutex_);
    calls_.End(e.handle);
  }
}

}  // namespace audiolib
