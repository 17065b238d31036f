/*
 * Records each call in progress as a handle and thread pair in running_, under the owner's mutex.
 * End drops one record and wakes all waiters; WaitUntilReturned sleeps on returned_ until no
 * record of the handle from another thread is left.
 */
#include "audiolib/channels/ProcedureCalls.h"

#include <algorithm>

namespace audiolib {

void ProcedureCalls::End(DWORD handle) {
  const std::thread::id self = std::this_thread::get_id();
  // The latest call of this thread: a procedure may run again nested inside itself.
  const auto call = std::find_if(running_.rbegin(), running_.rend(), [&](const Call& c) {
    return c.handle == handle && c.thread == self;
  });
  // base() of the next reverse iterator is the forward position of the found call; with no match
  // nothing is erased.
  if (call != running_.rend()) running_.erase(std::next(call).base());
  returned_.notify_all();
}

bool ProcedureCalls::RunsElsewhere(DWORD handle) const {
  const std::thread::id self = std::this_thread::get_id();
  return std::any_of(running_.begin(), running_.end(),
                     [&](const Call& c) { return c.handle == handle && c.thread != self; });
}

void ProcedureCalls::WaitUntilReturned(std::unique_lock<std::mutex>& lock, DWORD handle) {
  returned_.wait(lock, [&] { return !RunsElsewhere(handle); });
}

}  // namespace audiolib
