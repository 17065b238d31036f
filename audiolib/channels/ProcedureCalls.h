// Which procedures of one list (a channel's DSPs or syncs) are running, and on which threads, so
// that removing one can wait until it has returned.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "audiolib/audiolib.h"

namespace audiolib {

// Every call is made under the owner's mutex, the one that also guards the owner's list: checking
// that a procedure is still listed and marking it running is then one step, and a removal that
// has taken it off the list and waited for it knows it is never called again.
class ProcedureCalls {
 public:
  ProcedureCalls() { running_.reserve(4); }

  void Begin(DWORD handle) { running_.push_back({handle, std::this_thread::get_id()}); }
  void End(DWORD handle);
  // Waits, releasing `lock` meanwhile, until `handle` runs on no thread but the calling one: a
  // procedure that removes itself, or another procedure of the same thread, does not wait for
  // itself.
  void WaitUntilReturned(std::unique_lock<std::mutex>& lock, DWORD handle);

 private:
  struct Call {
    DWORD handle;
    std::thread::id thread;
  };
  bool RunsElsewhere(DWORD handle) const;

  std::vector<Call> running_;
  std::condition_variable returned_;
};

}  // namespace audiolib
