/*
 * Runs a TAutoGainProcessor as a DSP procedure on a BASS channel. Add checks that the channel
 * gives float samples, restarts the processor and publishes the preset, and only then does Install
 * register Dsp with this object as user data. Dsp hands each block to Process, which first takes
 * any preset published since FSeenPresetVersion and afterwards stores the resulting gain for
 * GainDb.
 */
#include "playback/engines/AutoAmp.h"

TAutoAmp::~TAutoAmp() { Remove(); }

bool TAutoAmp::Add(DWORD channel, int priority) {
  if (FDsp != 0 && channel == FChannel) {
    if (priority == FPriority) return true;
    // Moving in the chain: the processor keeps its state, so the gain goes on where it was.
    BASS_ChannelRemoveDSP(FChannel, FDsp);
    FDsp = 0;
    return Install(channel, priority);
  }
  Remove();
  BASS_CHANNELINFO info{};
  if (!BASS_ChannelGetInfo(channel, &info)) return false;
  const bool floatSamples = (info.flags & BASS_SAMPLE_FLOAT) != 0 || BASS_GetConfig(BASS_CONFIG_FLOATDSP) == 1;
  if (!floatSamples || info.freq == 0 || info.chans == 0) return false;
  FChans = info.chans;
  FProcessor.Start(info.freq, info.chans);
  // Version 0 is never published, so the first block takes the preset published on the next line.
  FSeenPresetVersion = 0;
  FHandover.Publish(FPreset);
  FGainDb.store(0.0f, std::memory_order_relaxed);
  return Install(channel, priority);
}

bool TAutoAmp::Install(DWORD channel, int priority) {
  FDsp = BASS_ChannelSetDSP(channel, &TAutoAmp::Dsp, this, priority);
  FChannel = FDsp != 0 ? channel : 0;
  FPriority = priority;
  return FDsp != 0;
}

void TAutoAmp::Remove() {
  if (FDsp == 0) return;
  BASS_ChannelRemoveDSP(FChannel, FDsp);  // fails harmlessly for a freed channel
  FDsp = 0;
  FChannel = 0;
  FGainDb.store(0.0f, std::memory_order_relaxed);
}

void TAutoAmp::Update() { FHandover.Publish(FPreset); }

void TAutoAmp::Dsp(HDSP, DWORD, void* buffer, DWORD length, void* user) {
  static_cast<TAutoAmp*>(user)->Process(static_cast<float*>(buffer), length);
}

void TAutoAmp::Process(float* samples, DWORD bytes) {
  TAutoAmpPreset preset;
  if (FHandover.TakeIfNew(FSeenPresetVersion, preset)) FProcessor.SetPreset(preset);
  // Bytes to frames: 4096 bytes of stereo float samples are 4096 / (4 x 2) = 512 frames.
  FProcessor.Process(samples, bytes / (sizeof(float) * FChans));
  FGainDb.store(static_cast<float>(FProcessor.GainDb()), std::memory_order_relaxed);
}
