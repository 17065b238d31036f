/*
 * Keeps one process-wide table of numeric options and the network user-agent text, all behind one
 * mutex. Set also copies the volume-curve and float-DSP options into atomics, so audio threads can
 * read those two without the lock.
 */
#include "audiolib/base/Config.h"

#include "audiolib/base/ErrorState.h"

namespace audiolib {

Config& Config::Instance() {
  // A function-local static is built once, on the first call, and C++ makes that first
  // construction thread-safe.
  static Config config;
  return config;
}

// Every known option gets its default here, so Get never throws for them; an unknown option number
// becomes readable only after Set has stored it.
Config::Config()
    : values_{{BASS_CONFIG_BUFFER, 500},
              {BASS_CONFIG_UPDATEPERIOD, 100},
              {BASS_CONFIG_CURVE_VOL, 0},
              {BASS_CONFIG_FLOATDSP, 0},
              {BASS_CONFIG_NET_TIMEOUT, 5000},
              {BASS_CONFIG_NET_BUFFER, 5000},
              {BASS_CONFIG_NET_PREBUF, 75},
              {BASS_CONFIG_NET_PLAYLIST, 0},
              {BASS_CONFIG_UPDATETHREADS, 1},
              {BASS_CONFIG_DEV_DEFAULT, 0},
              {BASS_CONFIG_NET_READTIMEOUT, 0},
              {BASS_CONFIG_MF_DISABLE, 0},
              {BASS_CONFIG_UNICODE, 0},
              {BASS_CONFIG_ASYNCFILE_BUFFER, 65536},
              {BASS_CONFIG_MF_VIDEO, 1},
              {BASS_CONFIG_REC_WASAPI, 0}} {}

void Config::Set(DWORD option, DWORD value) {
  std::lock_guard lock(mutex_);
  values_[option] = value;
  // Any nonzero value turns the flag on, so a value of 2 also selects the logarithmic curve.
  if (option == BASS_CONFIG_CURVE_VOL) logVolumeCurve_.store(value != 0, std::memory_order_relaxed);
  if (option == BASS_CONFIG_FLOATDSP) floatDsp_.store(value != 0, std::memory_order_relaxed);
}

DWORD Config::Get(DWORD option) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(option);
  if (it == values_.end()) throw AudioError(BASS_ERROR_ILLPARAM);
  return it->second;
}

void Config::SetText(DWORD option, const char* text) {
  if (option != BASS_CONFIG_NET_AGENT) throw AudioError(BASS_ERROR_ILLPARAM);
  std::lock_guard lock(mutex_);
  // A null text is stored as an empty string, so Text never returns null.
  userAgent_ = text ? text : "";
}

const char* Config::Text(DWORD option) const {
  if (option != BASS_CONFIG_NET_AGENT) throw AudioError(BASS_ERROR_ILLPARAM);
  std::lock_guard lock(mutex_);
  return userAgent_.c_str();
}

}  // namespace audiolib
