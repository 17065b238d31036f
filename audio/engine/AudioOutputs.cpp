// TAudio's output slots: bringing them up on the regular, WASAPI-style and ASIO-style device
// layers, and releasing them.
#include <algorithm>

#include "audio/engine/Audio.h"
#include "audio/errors/AudioErrorText.h"
#include "audio/engine/AudioOutputCallbacks.h"
#include "audio/errors/EAudioException.h"
#include "audio/engine/OutputLayer.h"
#include "settings/system/SystemIni.h"

namespace {

constexpr DWORD kDecodeFloat = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;  // 0x200100
constexpr DWORD kWasapiChannels = 2;
constexpr int kAsioVolumePriority = 1;

// Raises the library's last error unless the call succeeded or found its work done already (a
// device another slot initialised is shared).
void CheckBassError() {
  const int code = BASS_ErrorGetCode();
  if (code != BASS_OK && code != BASS_ERROR_ALREADY) throw EAudioException(code);
}

// Packs the slot index into the callback's user pointer; SlotOf in the callbacks unpacks it.
void* SlotUser(int32_t AOutDev) { return reinterpret_cast<void*>(static_cast<uintptr_t>(AOutDev)); }

// Speaker assignment is not implemented by our library: a slot asking for it would play on the
// wrong channels (or not at all) while reporting success.
void RefuseSpeakerFlags(const TOutputDevice& device) {
  if (device.Speakers() != 0) throw EAudioException(BASS_ERROR_SPEAKER);
}

}  // namespace

std::string TAudio::OutputName(int32_t AOutDev) {
  static const char* const names[] = {"Main", "Monitor", "Prelisten", "Jingles", "Cart", "Aux1", "Aux2"};
  // For example, 2 gives "Prelisten", 7 gives "Device 7" and -1 gives "Device -1".
  if (AOutDev >= 0 && AOutDev < static_cast<int32_t>(std::size(names))) return names[AOutDev];
  return "Device " + std::to_string(AOutDev);
}

TOutputDevice& TAudio::OutputSettings(int32_t AOutDev) const { return FSystemIni->OutputDevice().Items(AOutDev); }

void TAudio::SetOutputsLength() {
  // The write lock stops the device callbacks from reading FOutputs while resize may move its
  // elements.
  FSplitterLock.BeginWrite();
  FOutputs.resize(static_cast<size_t>(FSystemIni->OutputDevice().Count()));
  FSplitterLock.EndWrite();
}

void TAudio::InitMainOutputs(int32_t AOutDev) {
  // Makes sure the no-sound device 0 exists before any slot is brought up; the result is ignored.
  BASS_Init(0, static_cast<DWORD>(FSystemIni->MixerFreq()), 0, reinterpret_cast<void*>(FWnd), nullptr);
  SetOutputsLength();
  for (int32_t i = 0; i < FSystemIni->OutputDevice().Count(); ++i) {
    const TOutputDevice& device = OutputSettings(i);
    // Only odMixer slots are rebuilt here, and with -1 every one of them; slots of other types are
    // left untouched.
    if ((AOutDev != -1 && i != AOutDev) || device.DevType() != TOutputDevType::odMixer) continue;
    // Freed first, so the streams and the device named by the slot's previous (Prv) settings are
    // released before the new settings are applied.
    FreeOutput(i);
    // A slot is brought up unless its method is none or it is a library-method slot on device 0;
    // for example, a library slot with DeviceIdx 3 is brought up, but one with DeviceIdx 0 is
    // skipped.
    if (device.Method() != kMethodNone && (device.Method() != kMethodLibrary || device.DeviceIdx() != 0)) {
      InitOutput(i, 0);
    }
  }
  // Leaves device 0 current, since bringing up a slot switches the current device.
  BASS_SetDevice(0);
}

void TAudio::InitOutput(int32_t AOutDev, DWORD AMixer) {
  // Makes sure the slot exists even if the settings' output count has grown since the last resize.
  SetOutputsLength();
  TOutputDevice& device = OutputSettings(AOutDev);
  // The current settings are copied into the Prv fields before bring-up; the Init functions read
  // PrvDeviceIdx, and FreeOutput later releases what these fields name even if the settings change
  // afterwards.
  device.PrvMethod = device.Method();
  device.PrvDeviceIdx = device.DeviceIdx();
  device.PrvDevType = device.DevType();
  device.PrvDeviceID = device.DeviceID();
  device.PrvChan1 = device.Chan1();
  device.PrvChan2 = device.Chan2();
  if (AMixer == 0) AMixer = FMainMixer;
  DWORD code = 0;
  try {
    switch (device.Method()) {
      case kMethodLibrary:
      case kMethodWasapi:
        if (UsesRegularLayer(device)) {
          InitRegularOutput(AOutDev, AMixer, device.Method() == kMethodWasapi);
        } else {
          InitWasapiOutput(AOutDev, AMixer);
        }
        break;
      case kMethodAsio:
        InitAsioOutput(AOutDev, AMixer);
        break;
      default:
        break;
    }
  } catch (const EAudioException& e) {
    // A library error thrown by CheckBassError or RefuseSpeakerFlags ends bring-up at that step,
    // and its code becomes InitResult; handles stored before the failure stay in the slot.
    code = static_cast<DWORD>(e.ErrCode());
  }
  FSplitterLock.BeginWrite();
  // Written on success too, so an InitResult of 0 always describes the latest bring-up.
  FOutputs[AOutDev].InitResult = code;
  const int32_t volume = FOutputs[AOutDev].Volume;
  FSplitterLock.EndWrite();
  if (code == BASS_ERROR_SPEAKER) {
    ReportError("'" + OutputName(AOutDev) + "' Speaker flags are not supported: " +
                AudioErrorText(BASS_ERROR_SPEAKER, true) + ".");
  }
  ApplyVolume(AOutDev, volume);  // a volume set before this bring-up (or the last one) holds
}

void TAudio::InitRegularOutput(int32_t AOutDev, DWORD AMixer, bool isWasapi) {
  const TOutputDevice& device = OutputSettings(AOutDev);
  const auto idx = static_cast<DWORD>(device.PrvDeviceIdx);
  RefuseSpeakerFlags(device);
  BASS_DEVICEINFO info{};
  BASS_GetDeviceInfo(idx, &info);
  CheckBassError();
  // A device that another slot has already opened is not initialised again; only its use is
  // recorded below.
  if ((info.flags & BASS_DEVICE_INIT) == 0) {
    // The DSOUND flag is set only for the library method; WASAPI-method slots that reach this
    // layer (system default or odRegular) are initialised without it.
    BASS_Init(static_cast<int>(idx), static_cast<DWORD>(device.SampleFreq()), isWasapi ? 0 : BASS_DEVICE_DSOUND,
              reinterpret_cast<void*>(FWnd), nullptr);
    CheckBassError();
  }
  // Device 0 is never recorded, so ReleaseOutputDevice never frees the no-sound device.
  if (idx != 0) FDeviceUse.Acquire(AOutDev, TOutputDeviceLayer::Regular, idx);
  // The splitter is created on the current device, so this device is selected first.
  BASS_SetDevice(idx);
  CheckBassError();
  BASS_SetConfig(BASS_CONFIG_BUFFER, static_cast<DWORD>(device.BufSize()));
  CheckBassError();
  if (idx == 0) return;  // the no-sound device plays nothing
  // Speakers is 0 here, because RefuseSpeakerFlags would have thrown otherwise.
  const HSTREAM split = BASS_Split_StreamCreate(AMixer, device.Speakers() | BASS_SAMPLE_FLOAT, nullptr);
  CheckBassError();
  FSplitterLock.BeginWrite();
  FOutputs[AOutDev].Handle = split;
  FSplitterLock.EndWrite();
  // A restart flag of 1 starts from a clean buffer, the same call that ResetDeviceBuffer uses.
  BASS_ChannelPlay(split, 1);
  CheckBassError();
}

void TAudio::InitWasapiOutput(int32_t AOutDev, DWORD AMixer) {
  const TOutputDevice& device = OutputSettings(AOutDev);
  const auto idx = static_cast<DWORD>(device.PrvDeviceIdx);
  RefuseSpeakerFlags(device);
  BASS_SetDevice(0);
  CheckBassError();
  BASS_WASAPI_DEVICEINFO info{};
  BASS_WASAPI_GetDeviceInfo(idx, &info);
  CheckBassError();
  // An input endpoint cannot serve as an output: engine error -2 ends up in InitResult.
  if ((info.flags & BASS_DEVICE_INPUT) != 0) throw EAudioException(-2);
  DWORD flags = BASS_WASAPI_AUTOFORMAT;
  // Event-driven mode is requested only for devices that are not loopback devices.
  if (device.EventDriven() && (info.flags & BASS_DEVICE_LOOPBACK) == 0) flags |= BASS_WASAPI_EVENT;
  if ((info.flags & BASS_DEVICE_INIT) == 0) {
    const auto freq = static_cast<DWORD>(device.SampleFreq());
    // BufSize is in ms; for example, 200 becomes 0.2 s.
    const float bufferSeconds = static_cast<float>(device.BufSize()) / 1000.0f;
    const DWORD exclusive = device.Exclusive() ? BASS_WASAPI_EXCLUSIVE : 0;
    const BOOL ok = BASS_WASAPI_Init(static_cast<int>(idx), freq, kWasapiChannels, flags | exclusive, bufferSeconds, 0,
                                     &WasapiOutputProc, SlotUser(AOutDev));
    // If exclusive mode fails, shared mode is tried once with the same flags minus EXCLUSIVE;
    // CheckBassError then judges that second attempt.
    if (!ok && device.Exclusive()) {
      ReportError("'" + OutputName(AOutDev) + "' Unable to init device in exclusive mode, using shared.");
      BASS_WASAPI_Init(static_cast<int>(idx), freq, kWasapiChannels, flags, bufferSeconds, 0, &WasapiOutputProc,
                       SlotUser(AOutDev));
    }
    CheckBassError();
  }
  // Recorded even when the device was already open, so two slots on one device each hold a record
  // and only the last release frees it.
  FDeviceUse.Acquire(AOutDev, TOutputDeviceLayer::Wasapi, idx);
  BASS_WASAPI_SetDevice(idx);
  CheckBassError();
  // The slot mixer runs in the format the device was opened with (its mix rate in shared mode;
  // the channels it was given), so the callback's bytes match what the device plays.
  BASS_WASAPI_INFO format{};
  BASS_WASAPI_GetInfo(&format);
  CheckBassError();
  // For example, a shared-mode device mixing at 48000 Hz gives a 48000 Hz slot mixer even if
  // SampleFreq asked for 44100.
  const HSTREAM mixer = BASS_Mixer_StreamCreate(format.freq, format.chans, kDecodeFloat);
  CheckBassError();
  const HSTREAM split = BASS_Split_StreamCreate(AMixer, kDecodeFloat, nullptr);
  CheckBassError();
  // Both handles are stored before the splitter joins the mixer, so after a later failure they are
  // still in the slot for ClearSlot to free.
  FSplitterLock.BeginWrite();
  FOutputs[AOutDev].Handle = mixer;
  FOutputs[AOutDev].Splitter = split;
  FSplitterLock.EndWrite();
  BASS_Mixer_StreamAddChannel(mixer, split, device.Speakers());
  CheckBassError();
  // The device may already be running for another slot that shares it; in that case it is not
  // started again.
  if (!BASS_WASAPI_IsStarted()) {
    BASS_WASAPI_Start();
    CheckBassError();
  }
  BASS_WASAPI_SetNotify(&WASAPI_NotifyProc, nullptr);
  CheckBassError();
}

void TAudio::InitAsioOutput(int32_t AOutDev, DWORD AMixer) {
  const TOutputDevice& device = OutputSettings(AOutDev);
  const int32_t idx = device.PrvDeviceIdx;
  // Initialising -1 would open the first driver: a configured driver that is missing is an error.
  if (idx < 0) throw EAudioException(BASS_ERROR_DEVICE);
  // The lower channel is enabled with the callback and the higher one is joined to it; for
  // example, Chan1 3 and Chan2 2 enable channel 2 and join 3.
  const auto lo = static_cast<DWORD>(std::min(device.Chan1(), device.Chan2()));
  const int hi = std::max(device.Chan1(), device.Chan2());
  // SetDevice fails for a driver that is not initialised yet, which is then initialised; a driver
  // that is already initialised is reused.
  if (!BASS_ASIO_SetDevice(static_cast<DWORD>(idx))) {
    BASS_ASIO_Init(idx, 0);
    CheckBassError();
  }
  BASS_SetDevice(0);
  CheckBassError();
  BASS_ASIO_SetDevice(static_cast<DWORD>(idx));
  CheckBassError();
  BASS_CHANNELINFO source{};
  BASS_ChannelGetInfo(AMixer, &source);
  CheckBassError();
  // The device is stopped while its rate and channels are changed, and it is started again at the
  // end.
  if (BASS_ASIO_IsStarted()) {
    BASS_ASIO_Stop();
    CheckBassError();
  }
  BASS_ASIO_SetRate(device.SampleFreq());
  CheckBassError();
  BASS_ASIO_ChannelEnable(0, lo, &AsioOutputProc, SlotUser(AOutDev));
  CheckBassError();
  BASS_ASIO_ChannelJoin(0, static_cast<DWORD>(hi), static_cast<int>(lo));
  CheckBassError();
  // The channel takes the source mixer's rate, so the library resamples to the device rate set
  // above.
  BASS_ASIO_ChannelSetRate(0, lo, source.freq);
  CheckBassError();
  BASS_ASIO_ChannelSetFormat(0, lo, BASS_ASIO_FORMAT_FLOAT);
  CheckBassError();
  // Clears any pause left on the channel so it plays once the device starts.
  BASS_ASIO_ChannelReset(0, static_cast<int>(lo), BASS_ASIO_RESET_PAUSE);
  CheckBassError();
  const HSTREAM split = BASS_Split_StreamCreate(AMixer, kDecodeFloat, nullptr);
  CheckBassError();
  // This effect's handle goes into VolFX, the slot's volume control on this layer.
  const HFX volume = BASS_ChannelSetFX(split, BASS_FX_BFX_VOLUME, kAsioVolumePriority);
  CheckBassError();
  FSplitterLock.BeginWrite();
  FOutputs[AOutDev].Handle = split;
  FOutputs[AOutDev].VolFX = volume;
  FSplitterLock.EndWrite();
  BASS_ASIO_SetNotify(&AsioNotifyProc, nullptr);
  CheckBassError();
  BASS_ASIO_Start(0, 1);
  CheckBassError();
}

void TAudio::FreeOutput(int32_t AOutDev) {
  const TOutputDevice& device = OutputSettings(AOutDev);
  // A slot never brought up with a valid method and device in its Prv fields has nothing to free.
  if (device.PrvMethod < kMethodLibrary || device.PrvMethod > kMethodAsio || device.PrvDeviceIdx < 0) return;
  // The streams are freed before the device they play on.
  ClearSlot(AOutDev);
  ReleaseOutputDevice(AOutDev, device);
}

void TAudio::ClearSlot(int32_t AOutDev) {
  FSplitterLock.BeginWrite();
  // Slots beyond the list are skipped, so freeing a slot before the list has grown does nothing.
  if (static_cast<size_t>(AOutDev) < FOutputs.size()) {
    TSplitter& slot = FOutputs[AOutDev];
    // The splitter inside a WASAPI-style slot mixer is freed before the mixer that reads it.
    if (slot.Splitter != 0) BASS_StreamFree(slot.Splitter);
    if (slot.Handle != 0) BASS_StreamFree(slot.Handle);
    slot.Handle = 0;
    slot.Splitter = 0;
    slot.VolFX = 0;
    // Volume is left unchanged so that the next bring-up restores it.
    slot.InitResult = 0;
  }
  FSplitterLock.EndWrite();
}

void TAudio::ReleaseOutputDevice(int32_t AOutDev, const TOutputDevice& device) {
  const auto idx = static_cast<DWORD>(device.PrvDeviceIdx);
  if (device.PrvMethod == kMethodAsio) {
    // An ASIO-style driver that is not initialised has nothing to release.
    if (!BASS_ASIO_SetDevice(idx)) return;
    BASS_ASIO_Stop();
    // Channels recorded as -1 are skipped; resetting enable and join detaches this slot's channels
    // from the driver.
    for (int32_t chan : {device.PrvChan1, device.PrvChan2}) {
      if (chan != -1) BASS_ASIO_ChannelReset(0, chan, BASS_ASIO_RESET_ENABLE | BASS_ASIO_RESET_JOIN);
    }
    BASS_ASIO_Start(0, 0);  // the device's other channels go on
    return;
  }
  if (!FDeviceUse.Release(AOutDev)) return;  // another slot still plays on it, or it never opened it
  // The layer is worked out from the Prv values, so the device is released on the layer it was
  // opened on even if the settings have changed since.
  const bool isDefault = device.PrvDeviceID == kDefaultDeviceID;
  if (UsesRegularLayer(device.PrvMethod, device.PrvDevType, isDefault)) {
    if (idx != 0 && BASS_SetDevice(idx)) BASS_Free();
  } else if (BASS_WASAPI_SetDevice(idx)) {
    BASS_WASAPI_Free();
  }
}

void TAudio::ResetDeviceBuffer(int32_t AOutDev) {
  // Works on a copy taken under the lock, so the lock is not held during the library call.
  const TSplitterArray outputs = GetOutputs();
  if (AOutDev >= 0 && static_cast<size_t>(AOutDev) < outputs.size() && outputs[AOutDev].Handle != 0) {
    BASS_ChannelPlay(outputs[AOutDev].Handle, 1);
  }
}

void TAudio::FreeDevices() {
  BASS_WASAPI_Free();
  // Each slot releases exactly the streams and the device it brought up.
  for (int32_t i = 0; i < FSystemIni->OutputDevice().Count(); ++i) FreeOutput(i);
  BASS_ASIO_Stop();
  BASS_ASIO_Free();
  // Device 0 is selected last so that Stop and Free act on the no-sound device.
  BASS_SetDevice(0);
  BASS_Stop();
  BASS_Free();
}
