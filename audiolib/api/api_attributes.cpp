// The calls on a channel's attributes and state: volume, slides, activity.
#include "audiolib/base/ErrorState.h"
#include "audiolib/api/HandleTable.h"
#include "audiolib/audiolib.h"
#include "audiolib/channels/Channel.h"

using namespace audiolib;

namespace {

// The handle is looked up first, so a dead handle reports BASS_ERROR_HANDLE before an unsupported
// attribute reports BASS_ERROR_ILLTYPE. Only BASS_ATTRIB_VOL is accepted. The returned reference
// points into the channel, and `keep` holds the channel alive while the caller uses it.
VolumeAttribute& AttributeOf(DWORD handle, DWORD attrib, std::shared_ptr<Channel>& keep) {
  keep = FindChannel<Channel>(handle);
  if (attrib != BASS_ATTRIB_VOL) throw AudioError(BASS_ERROR_ILLTYPE);
  return keep->volume();
}

}  // namespace

DWORD BASS_ChannelIsActive(DWORD handle) {
  // A failure returns BASS_ACTIVE_STOPPED, so a dead handle reads as stopped.
  return Guarded<DWORD>(BASS_ACTIVE_STOPPED,
                        [&] { return FindChannel<Channel>(handle)->Activity(); });
}

BOOL BASS_ChannelSetAttribute(DWORD handle, DWORD attrib, float value) {
  return Guarded<BOOL>(kFalse, [&] {
    // Declared in the caller so that the channel outlives the Set call on its volume.
    std::shared_ptr<Channel> channel;
    AttributeOf(handle, attrib, channel).Set(value);
    return kTrue;
  });
}

BOOL BASS_ChannelGetAttribute(DWORD handle, DWORD attrib, float* value) {
  return Guarded<BOOL>(kFalse, [&] {
    // The null check comes before the lookup, so a null pointer reports BASS_ERROR_ILLPARAM even
    // for a dead handle.
    if (!value) throw AudioError(BASS_ERROR_ILLPARAM);
    std::shared_ptr<Channel> channel;
    *value = AttributeOf(handle, attrib, channel).Value();
    return kTrue;
  });
}

BOOL BASS_ChannelSlideAttribute(DWORD handle, DWORD attrib, float value, DWORD time) {
  return Guarded<BOOL>(kFalse, [&] {
    std::shared_ptr<Channel> channel;
    AttributeOf(handle, attrib, channel).Slide(value, time);
    return kTrue;
  });
}

BOOL BASS_ChannelIsSliding(DWORD handle, DWORD attrib) {
  return Guarded<BOOL>(kFalse, [&] {
    std::shared_ptr<Channel> channel;
    return AttributeOf(handle, attrib, channel).IsSliding() ? kTrue : kFalse;
  });
}
