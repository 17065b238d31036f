// The ASIO-style calls.
#include "audiolib/base/ErrorState.h"
#include "audiolib/audiolib.h"
#include "audiolib/devices/AsioDevices.h"

using namespace audiolib;

namespace {

// The all-ones failure value returned when a DWORD call fails.
constexpr DWORD kFailedCount = ~DWORD{0};

// Every call below that acts on the running driver gets it through this lookup.
std::shared_ptr<AsioDevice> Current() { return AsioDevices::Instance().CurrentDevice(); }

// Runs `change` on a direction of the current driver's channels, as a public call.
template <class Change>
BOOL ConfigureChannels(BOOL input, Change&& change) {
  // The first argument to Guarded is the value returned on failure. Any nonzero `input` selects
  // the input direction.
  return Guarded<BOOL>(kFalse, [&] {
    Current()->Configure(input != 0, change);
    return kTrue;
  });
}

}  // namespace

// The unnamed DWORD argument is ignored.
BOOL BASS_ASIO_Init(int device, DWORD) {
  return Guarded<BOOL>(kFalse, [&] {
    AsioDevices::Instance().Init(device);
    return kTrue;
  });
}

BOOL BASS_ASIO_Free() {
  return Guarded<BOOL>(kFalse, [] {
    AsioDevices::Instance().FreeCurrent();
    return kTrue;
  });
}

BOOL BASS_ASIO_SetDevice(DWORD device) {
  return Guarded<BOOL>(kFalse, [&] {
    AsioDevices::Instance().Select(device);
    return kTrue;
  });
}

DWORD BASS_ASIO_GetDevice() {
  // The current device index is returned as a DWORD; a failure gives kFailedCount.
  return Guarded<DWORD>(kFailedCount, [] { return static_cast<DWORD>(AsioDevices::Instance().Current()); });
}

// Only `buflen` is passed on; the second argument is ignored.
BOOL BASS_ASIO_Start(DWORD buflen, DWORD) {
  return Guarded<BOOL>(kFalse, [&] {
    Current()->Start(buflen);
    return kTrue;
  });
}

BOOL BASS_ASIO_Stop() {
  return Guarded<BOOL>(kFalse, [] {
    Current()->Stop();
    return kTrue;
  });
}

BOOL BASS_ASIO_IsStarted() {
  // A failure also returns kFalse, so it reads the same as "not started".
  return Guarded<BOOL>(kFalse, [] { return Current()->IsStarted() ? kTrue : kFalse; });
}

double BASS_ASIO_GetRate() {
  // -1.0 marks failure, since a real rate is never negative.
  return Guarded<double>(-1.0, [] { return Current()->Rate(); });
}

BOOL BASS_ASIO_SetRate(double rate) {
  return Guarded<BOOL>(kFalse, [&] {
    Current()->SetRate(rate);
    return kTrue;
  });
}

BOOL BASS_ASIO_SetNotify(ASIONOTIFYPROC* proc, void* user) {
  return Guarded<BOOL>(kFalse, [&] {
    AsioDevices::Instance().SetNotify(proc, user);
    return kTrue;
  });
}

BOOL BASS_ASIO_ChannelEnable(BOOL input, DWORD channel, ASIOPROC* proc, void* user) {
  // Each channel call goes through ConfigureChannels, so it acts only on the chosen direction of
  // the current driver.
  return ConfigureChannels(input, [&](AsioChannels& channels) { channels.Enable(channel, proc, user); });
}

BOOL BASS_ASIO_ChannelJoin(BOOL input, DWORD channel, int channel2) {
  return ConfigureChannels(input, [&](AsioChannels& channels) { channels.Join(channel, channel2); });
}

BOOL BASS_ASIO_ChannelSetRate(BOOL input, DWORD channel, double rate) {
  return ConfigureChannels(input, [&](AsioChannels& channels) { channels.SetRate(channel, rate); });
}

BOOL BASS_ASIO_ChannelSetFormat(BOOL input, DWORD channel, DWORD format) {
  return ConfigureChannels(input, [&](AsioChannels& channels) { channels.SetFormat(channel, format); });
}

BOOL BASS_ASIO_ChannelReset(BOOL input, int channel, DWORD flags) {
  // `channel` is an int here, unlike the DWORD in the other channel calls, and is passed to Reset
  // as it is.
  return ConfigureChannels(input, [&](AsioChannels& channels) { channels.Reset(channel, flags); });
}
