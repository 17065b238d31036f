/*
 * Keeps live channels in a map keyed by handles drawn from one counter. The map sits behind a
 * shared mutex: Find takes a shared lock, and NewHandle, Add and Take take exclusive ones. The
 * constructor runs once, on the first Instance call, and installs hooks so that base code can free
 * or test a handle through this table.
 */
#include "audiolib/api/HandleTable.h"

#include <mutex>

#include "audiolib/base/HandleHooks.h"
#include "audiolib/channels/Channel.h"

namespace audiolib {

namespace {

// Take removes the channel from the map before Free runs, so a second free of the same handle
// finds nothing and returns false.
bool FreeChannelInTable(DWORD handle) {
  std::shared_ptr<Channel> channel = HandleTable::Instance().Take(handle);
  if (!channel) return false;
  channel->Free();
  return true;
}

bool IsInTable(DWORD handle) { return HandleTable::Instance().Find(handle) != nullptr; }

}  // namespace

HandleTable::HandleTable() { InstallHandleHooks({&FreeChannelInTable, &IsInTable}); }

HandleTable& HandleTable::Instance() {
  static HandleTable table;
  return table;
}

DWORD HandleTable::NewHandle() {
  std::unique_lock lock(mutex_);
  // Skips 0 and any handle still in the map. For example, after the counter wraps from 0xFFFFFFFF
  // to 0, the next value given is 1, unless 1 is still live.
  do {
    ++lastHandle_;
  } while (lastHandle_ == 0 || channels_.count(lastHandle_) != 0);
  return lastHandle_;
}

// NewHandle takes and releases its own lock, so SetHandle runs outside it and the channel enters
// the map only under the second lock.
DWORD HandleTable::Add(std::shared_ptr<Channel> channel) {
  const DWORD handle = NewHandle();
  channel->SetHandle(handle);
  std::unique_lock lock(mutex_);
  channels_.emplace(handle, std::move(channel));
  return handle;
}

std::shared_ptr<Channel> HandleTable::Find(DWORD handle) const {
  std::shared_lock lock(mutex_);
  auto it = channels_.find(handle);
  return it == channels_.end() ? nullptr : it->second;
}

std::shared_ptr<Channel> HandleTable::Take(DWORD handle) {
  std::unique_lock lock(mutex_);
  auto it = channels_.find(handle);
  if (it == channels_.end()) return nullptr;
  std::shared_ptr<Channel> channel = std::move(it->second);
  channels_.erase(it);
  return channel;
}

}  // namespace audiolib
