// The splitter call.
#include <map>
#include <mutex>

#include "audiolib/base/ErrorState.h"
#include "audiolib/api/HandleTable.h"
#include "audiolib/audiolib.h"
#include "audiolib/devices/Devices.h"
#include "audiolib/streams/SplitStream.h"

using namespace audiolib;

namespace {

// The shared buffer of each split source; the splitters own it, so it goes with the last of them.
class SplitBuffers {
 public:
  // Expired entries are dropped first, so the map does not grow with sources whose splitters are
  // all gone.
  std::shared_ptr<SplitBuffer> For(const std::shared_ptr<Channel>& source) {
    std::lock_guard lock(mutex_);
    std::erase_if(buffers_, [](const auto& entry) { return entry.second.expired(); });
    // operator[] makes an empty slot for a source not yet seen. Its lock yields null, so a new
    // buffer is made and stored.
    std::weak_ptr<SplitBuffer>& slot = buffers_[source.get()];
    std::shared_ptr<SplitBuffer> buffer = slot.lock();
    if (!buffer) {
      buffer = std::make_shared<SplitBuffer>(source);
      slot = buffer;
    }
    return buffer;
  }

 private:
  std::mutex mutex_;
  std::map<const Channel*, std::weak_ptr<SplitBuffer>> buffers_;
};

SplitBuffers& Buffers() {
  static SplitBuffers buffers;
  return buffers;
}

}  // namespace

HSTREAM BASS_Split_StreamCreate(DWORD channel, DWORD flags, const int* chanmap) {
  return Guarded<HSTREAM>(0, [&] {
    // A non-null `chanmap` is rejected.
    if (chanmap) throw AudioError(BASS_ERROR_ILLPARAM);
    const auto source = FindChannel<Channel>(channel);
    // Only sources with their own data can be split.
    if (!source->HasOwnData()) throw AudioError(BASS_ERROR_ILLTYPE);
    // Every splitter of one source shares one buffer. BASS_UNICODE is cleared from the flags
    // passed to SplitStream.
    auto split = std::make_shared<SplitStream>(Buffers().For(source), flags & ~BASS_UNICODE,
                                               Devices::Instance().Current());
    return HandleTable::Instance().Add(std::move(split));
  });
}
