// The calls that create, feed and free streams.
#include <string>

#include "audiolib/devices/Devices.h"
#include "audiolib/streams/DummyStream.h"
#include "audiolib/base/ErrorState.h"
#include "audiolib/streams/FileStream.h"
#include "audiolib/api/HandleTable.h"
#include "audiolib/streams/ProcedureStream.h"
#include "audiolib/streams/PushStream.h"
#include "audiolib/streams/StreamArguments.h"
#include "audiolib/audiolib.h"

using namespace audiolib;

namespace {
// All bits set, the -1 that counts return on failure; Guarded falls back to it when
// BASS_StreamPutData fails.
constexpr DWORD kFailedCount = ~DWORD{0};
}

HSTREAM BASS_StreamCreateFile(BOOL mem, const void* file, QWORD offset, QWORD length, DWORD flags) {
  return Guarded<HSTREAM>(0, [&] {
    // Only a path on disk is accepted: memory input and byte ranges are refused before the path is
    // looked at, so a null `file` with `mem` TRUE gives ILLPARAM rather than FILEOPEN.
    if (mem || offset != 0 || length != 0) throw AudioError(BASS_ERROR_ILLPARAM);
    if (!file) throw AudioError(BASS_ERROR_FILEOPEN);
    // The pointer is read as a null-terminated UTF-8 path, which is why BASS_UNICODE is masked out
    // of the flags passed on.
    const std::string path(static_cast<const char*>(file));
    // The stream is opened on the calling thread's current device; the handle table holds it from
    // here on.
    return HandleTable::Instance().Add(
        FileStream::Open(path, flags & ~BASS_UNICODE, Devices::Instance().Current()));
  });
}

HSTREAM BASS_StreamCreate(DWORD freq, DWORD chans, DWORD flags, STREAMPROC* proc, void* user) {
  return Guarded<HSTREAM>(0, [&]() -> HSTREAM {
    const SampleFormat format = RequestedFormat(freq, chans, flags);
    const int device = Devices::Instance().Current();
    std::shared_ptr<Channel> stream;
    // STREAMPROC_DUMMY is a null pointer, so a null `proc` makes a dummy stream; every other
    // pointer except STREAMPROC_PUSH is called as a real procedure.
    if (proc == STREAMPROC_PUSH) {
      stream = std::make_shared<PushStream>(format, flags, device);
    } else if (proc == STREAMPROC_DUMMY) {
      stream = std::make_shared<DummyStream>(format, flags, device);
    } else {
      stream = std::make_shared<ProcedureStream>(format, flags, device, proc, user);
    }
    return HandleTable::Instance().Add(std::move(stream));
  });
}

DWORD BASS_StreamPutData(HSTREAM handle, const void* buffer, DWORD length) {
  return Guarded<DWORD>(kFailedCount, [&] {
    // Find gives an empty pointer for an unknown or freed handle; the shared_ptr held here keeps
    // the channel alive through Put.
    std::shared_ptr<Channel> channel = HandleTable::Instance().Find(handle);
    if (!channel) throw AudioError(BASS_ERROR_HANDLE);
    // Only push streams take data; any other kind fails with NOTAVAIL.
    auto* push = dynamic_cast<PushStream*>(channel.get());
    if (!push) throw AudioError(BASS_ERROR_NOTAVAIL);
    // `length` may carry BASS_STREAMPROC_END; Put's count of queued bytes is returned as it is.
    return push->Put(buffer, length);
  });
}

BOOL BASS_StreamFree(HSTREAM handle) { return BASS_ChannelFree(handle); }
