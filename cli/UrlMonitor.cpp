/*
 * Monitors a network stream for DTMF keys, printing each key and stream status change until a stop
 * signal arrives, the optional duration passes or the sentry finishes. Run creates a TToneSentry
 * whose key and status callbacks call KeyFound and StatusChanged, then turns the message loop in
 * slices while KeepRunning holds. Keys go to the output stream as text or JSON lines. Status
 * notices go to the error stream, and also to the output as JSON when both json and events are
 * set. FOutputLock is taken for each write to either stream, so Run's lines and the callbacks'
 * lines do not interleave.
 */
#include "cli/UrlMonitor.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

#include "audio/errors/AudioErrorText.h"
#include "cli/StopSignals.h"
#include "cli/TerminalText.h"
#include "dtmf/ToneLog.h"
#include "netstream/audio_netstream.h"
#include "platform/MainLoop.h"
#include "platform/TickCount.h"

namespace {

constexpr uint32_t LoopSliceMs = 100;  // how soon a signal or the end of the duration is seen

// Local wall-clock time with milliseconds: "HH:MM:SS.mmm" (text) or ISO 8601 with the offset.
std::string WallClock(std::chrono::system_clock::time_point when, bool iso) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // to_time_t gives whole seconds and this gives the rest. Example: 12:00:05.250 yields 5 s and
  // 250 ms.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::strftime(text, sizeof text, iso ? "%Y-%m-%dT%H:%M:%S" : "%H:%M:%S", &local);
  // "%z" gives an offset such as +0200; zone stays empty for the text form.
  char zone[8] = "";
  if (iso) std::strftime(zone, sizeof zone, "%z", &local);
  char result[96];
  std::snprintf(result, sizeof result, "%s.%03d%s", text, static_cast<int>(ms), zone);
  return result;
}

// "H:MM:SS.mmm" of a stream position.
std::string StreamClock(double ms) {
  const auto total = static_cast<uint64_t>(ms);
  char text[48];
  // Hours are not wrapped. Example: 5405250 ms prints 1:30:05.250.
  std::snprintf(text, sizeof text, "%llu:%02u:%02u.%03u", static_cast<unsigned long long>(total / 3600000),
                static_cast<unsigned>(total / 60000 % 60), static_cast<unsigned>(total / 1000 % 60),
                static_cast<unsigned>(total % 1000));
  return text;
}

const char* StateName(TNetSourceState state) {
  switch (state) {
    case TNetSourceState::Connecting: return "connecting";
    case TNetSourceState::Buffering: return "buffering";
    case TNetSourceState::Ready: return "ready";
    case TNetSourceState::Title: return "title";
    case TNetSourceState::Error: return "error";
    case TNetSourceState::Reconnecting: return "reconnecting";
  }
  // Reached only for a value outside the listed states.
  return "unknown";
}

std::string KeyText(char16_t key) { return std::string(1, static_cast<char>(key)); }

// What a stream's error code means, with the code.
std::string StreamErrorText(int32_t code) {
  const std::string meaning =
      code == NETSTREAM_ERROR_UNKNOWN ? "the connection failed for a reason not known" : AudioErrorText(code, false);
  return meaning + " (error code " + std::to_string(code) + ")";
}

}  // namespace

TUrlMonitor::TUrlMonitor(TUrlMonitorOptions options, std::ostream& out, std::ostream& err)
    : FOptions(std::move(options)), FOut(out), FErr(err) {}

int TUrlMonitor::Run() {
  const TStopSignals signals;
  auto sentry = std::make_unique<TToneSentry>(0, FOptions.url, FOptions.detector);
  sentry->OnKeyFound = [this](const TDetectedKey& key) { KeyFound(key); };
  sentry->SetOnSourceStatus([this](const TNetSourceStatus& status) { StatusChanged(status); });
  {
    const std::lock_guard lock(FOutputLock);
    FErr << "tonesentry: monitoring " << FOptions.url
         << "; a lost stream is reconnected for as long as this runs (Ctrl+C ends it)" << std::endl;
  }
  sentry->Start();
  const uint64_t startMs = GetTickCount64();
  // Each slice runs pending messages for up to LoopSliceMs, so a signal or the end of the duration
  // is seen within about that time.
  while (KeepRunning(startMs) && !sentry->Finished()) {
    ProcessMessagesFor(LoopSliceMs);
    // The keys reach us through OnKeyFound; the process-wide tone log, which the window drains,
    // would only grow here.
    TakeDetectedTones(true);
  }
  // Read before Stop, so an interrupted run can be told apart from one that ran out its duration.
  const bool interrupted = TStopSignals::Requested();
  sentry->Stop();
  const std::string failure = sentry->ErrorText();
  // The sentry is released before the final lock is taken, since its callbacks lock FOutputLock
  // too.
  sentry.reset();
  const std::lock_guard lock(FOutputLock);
  if (!failure.empty()) {
    FErr << "tonesentry: " << FOptions.url << ": " << failure << std::endl;
    return 1;
  }
  // A timed run that never reached Ready counts as failed; an interrupted run does not.
  if (FOptions.durationSeconds && !interrupted && !FEverReady) {
    FErr << "tonesentry: " << FOptions.url << ": the stream never became ready in " << *FOptions.durationSeconds
         << " s" << (FLastProblem.empty() ? "" : "; last error: " + FLastProblem) << std::endl;
    return 1;
  }
  FErr << "tonesentry: monitoring ended" << std::endl;
  return 0;
}

bool TUrlMonitor::KeepRunning(uint64_t startMs) const {
  if (TStopSignals::Requested()) return false;
  if (!FOptions.durationSeconds) return true;
  // Compares elapsed ticks in ms with seconds times 1000. Example: a 2.5 s duration ends once 2500
  // ms have passed.
  return static_cast<double>(GetTickCount64() - startMs) < *FOptions.durationSeconds * 1000;
}

void TUrlMonitor::KeyFound(const TDetectedKey& key) {
  const auto now = std::chrono::system_clock::now();
  const std::lock_guard lock(FOutputLock);
  // The time is when the callback ran; streamSeconds is the key's start within the stream.
  if (FOptions.json) {
    const nlohmann::json line = {{"event", "key"},
                                 {"key", KeyText(key.key)},
                                 {"time", WallClock(now, true)},
                                 {"streamSeconds", key.startMs / 1000}};
    FOut << line.dump() << std::endl;
  } else {
    FOut << WallClock(now, false) << "  " << StreamClock(key.startMs) << "  " << KeyText(key.key) << std::endl;
  }
}

void TUrlMonitor::StatusChanged(const TNetSourceStatus& status) {
  // The percentage changes every 50 ms while buffering: the first notice of a run says enough.
  const bool repeatsBuffering = status.state == TNetSourceState::Buffering && FLastState == status.state;
  // FLastState is updated before any early return, so a notice in another state lets the next
  // Buffering print again.
  FLastState = status.state;
  if (repeatsBuffering) return;
  if (status.state == TNetSourceState::Title) {
    // A connection announces its title more than once; an unchanged one is not news.
    if (status.caption == FLastTitle) return;
    FLastTitle = status.caption;
  }
  if (status.state == TNetSourceState::Ready) FEverReady = true;
  // FLastProblem also feeds Run's never-ready message.
  if (status.state == TNetSourceState::Error) FLastProblem = StreamErrorText(status.errorCode);
  const std::lock_guard lock(FOutputLock);
  const auto now = std::chrono::system_clock::now();
  const char* state = StateName(status.state);
  if (status.state == TNetSourceState::Reconnecting) {
    FErr << "tonesentry: " << WallClock(now, false) << " stream lost; reconnecting (again and again until "
         << "interrupted)" << std::endl;
  } else if (status.state == TNetSourceState::Error) {
    FErr << "tonesentry: " << WallClock(now, false) << " " << state << ": " << FLastProblem << std::endl;
  } else {
    // Titles and status lines come from the server.
    FErr << "tonesentry: " << WallClock(now, false) << " " << state << ": " << TerminalSafeText(status.caption)
         << std::endl;
  }
  // JSON status events are written only when both json and events are set; text mode prints them
  // on the error stream alone.
  if (!FOptions.json || !FOptions.events) return;
  nlohmann::json line = {{"event", status.state == TNetSourceState::Title ? "title" : "status"},
                         {"time", WallClock(now, true)}};
  if (status.state == TNetSourceState::Title) {
    // The title goes in unfiltered here. The replace handler below turns invalid UTF-8 into U+FFFD
    // instead of throwing.
    line["title"] = status.caption;
  } else {
    line["state"] = state;
    line["text"] = status.state == TNetSourceState::Error ? FLastProblem : status.caption;
    if (status.state == TNetSourceState::Error) line["code"] = status.errorCode;
  }
  FOut << line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << std::endl;
}
