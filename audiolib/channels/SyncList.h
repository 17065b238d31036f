// The syncs set on one channel: procedures called when it reaches a position, ends or is freed.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "audiolib/audiolib.h"
#include "audiolib/channels/ProcedureCalls.h"

namespace audiolib {

// Add and Remove may be called from any thread, also from inside a sync procedure. The Fire calls
// run on the channel's reader (position, end) or on the freeing thread (free), taking only short
// locks, to pick up the current list and around each procedure call; a one-time sync is taken off
// the list as it fires. Remove waits for the procedure to return when another thread is running
// it, so once Remove has returned it is not running and is never called again.
class SyncList {
 public:
  SyncList();

  // `type` is BASS_SYNC_POS, BASS_SYNC_END, BASS_SYNC_FREE, BASS_SYNC_META or BASS_SYNC_OGG_CHANGE
  // (the last two fired by streams that have such events), optionally with BASS_SYNC_ONETIME and
  // BASS_SYNC_MIXTIME (every sync runs in the reading thread anyway). `positionBytes` is the
  // position of a BASS_SYNC_POS sync.
  void Add(HSYNC handle, DWORD type, QWORD positionBytes, SYNCPROC* proc, void* user);
  bool Remove(HSYNC handle);
  static bool IsSupportedType(DWORD type);

  void FireEnd(DWORD channel);
  void FireFree(DWORD channel);
  // Fires the syncs of an event type without a position (BASS_SYNC_META, BASS_SYNC_OGG_CHANGE).
  void FireEvent(DWORD channel, DWORD type);
  // Fires position syncs in (fromBytes, toBytes].
  void FirePositions(DWORD channel, QWORD fromBytes, QWORD toBytes);

 private:
  struct Entry {
    HSYNC handle;
    DWORD type;  // without the modifier bits
    bool oneTime;
    QWORD positionBytes;
    SYNCPROC* proc;
    void* user;
  };
  using List = std::vector<Entry>;

  template <class Matches>
  void Fire(DWORD channel, Matches matches);
  // Under mutex_: takes `handle` off the list; false when it is not on it.
  bool Unlist(HSYNC handle);

  mutable std::mutex mutex_;
  std::shared_ptr<const List> entries_;  // guarded by mutex_
  ProcedureCalls calls_;                 // guarded by mutex_
};

}  // namespace audiolib
