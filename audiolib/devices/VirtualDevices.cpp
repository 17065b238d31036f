/*
 * Simulates devices with no hardware behind them: one process-wide registry holds every open
 * virtual stream and moves its audio either on a background clock thread or on a hand-driven clock
 * (AdvanceMs). Each time a stream is run, it is given the frames it is owed since Start, split
 * into blocks of at most one period. Input blocks are filled from a generator or a decoded file
 * before the stream's process callback sees them, and output blocks go to a tap after it. Lost,
 * busy and failing devices are simulated by refusing Register or Start, or by stopping streams and
 * telling them through onEvent. One mutex guards the registry and all per-stream clock fields, and
 * process and tap callbacks run with it held.
 */
#include "audiolib/devices/VirtualDevices.h"

#include <algorithm>

#include "audiolib/base/ErrorState.h"
#include "audiolib/devices/VirtualStream.h"
#include "audiolib/streams/FileDecoder.h"

namespace audiolib {

namespace {

// How often the real-time clock thread wakes to hand streams the frames that came due since the
// last tick.
constexpr auto kClockTick = std::chrono::milliseconds(5);
// Decode block size in frames: for a stereo file the block holds 8192 floats, or 32768 bytes per
// Read.
constexpr size_t kDecodeBlockFrames = 4096;

// Decodes the whole file into interleaved floats and reports the file's channel count through
// `channels`. The loop stops at the decoder's end, or when a Read returns no bytes without
// reaching the end, so a stalled decoder cannot spin forever.
std::vector<float> DecodeWholeFile(const std::string& path, DWORD& channels) {
  FileDecoder decoder(path, SampleType::Float32);
  channels = decoder.format().chans;
  std::vector<float> samples;
  std::vector<float> block(kDecodeBlockFrames * channels);
  bool ended = false;
  while (!ended) {
    const size_t bytes = decoder.Read(block.data(), block.size() * sizeof(float), ended);
    samples.insert(samples.end(), block.begin(), block.begin() + bytes / sizeof(float));
    if (bytes == 0 && !ended) break;
  }
  return samples;
}

// A started stream belongs to exactly one clock: the one that was selected when it was started.
bool IsManualStarted(const VirtualStreamCore& stream) { return stream.started && stream.manualClock; }
bool IsRealTimeStarted(const VirtualStreamCore& stream) { return stream.started && !stream.manualClock; }

}  // namespace

// One per clock thread; a thread stops once its own flag is set, so a replacement thread started
// with a fresh ClockRun is not stopped by an old flag.
struct VirtualDevices::ClockRun {
  bool stopping = false;
};

// Function-local static: made on first use and destroyed at exit.
VirtualDevices& VirtualDevices::Instance() {
  static VirtualDevices devices;
  return devices;
}

// Marks every stream stopped so that StopClockThreadIfIdle finds nothing running and joins the
// clock thread.
VirtualDevices::~VirtualDevices() {
  Lock lock(mutex_);
  for (const auto& stream : streams_) stream->started = false;
  StopClockThreadIfIdle(lock);
}

void VirtualDevices::SetManualClock(bool manual) {
  std::lock_guard lock(mutex_);
  manualClock_ = manual;
}

bool VirtualDevices::IsManualClock() const {
  std::lock_guard lock(mutex_);
  return manualClock_;
}

// Moves only started streams on the manual clock; real-time streams and stopped streams are left
// alone.
void VirtualDevices::AdvanceMs(DWORD ms) {
  std::lock_guard lock(mutex_);
  for (const auto& stream : streams_) {
    if (!IsManualStarted(*stream)) continue;
    stream->manualMsSinceStart += ms;
    // Frames owed since Start, computed from the total milliseconds so rounding never builds up.
    // At 48000 Hz, 10 ms gives 480 frames; 15 ms more gives 1200, so 720 are run.
    const uint64_t due = stream->manualMsSinceStart * stream->request.sampleRate / 1000;
    RunStream(*stream, due - stream->framesSinceStart);
  }
}

// Only a change of state is told: marking a lost device lost again, or restoring one that is not
// lost, does nothing. Either change stops and tells every stream registered on the device, started
// or not.
void VirtualDevices::SetLost(const std::string& deviceId, bool lost) {
  Lock lock(mutex_);
  if (lost) {
    if (!lost_.insert(deviceId).second) return;
    StopAndTell(lock, deviceId, DeviceStreamEvent::Lost, false);
  } else {
    if (lost_.erase(deviceId) == 0) return;
    StopAndTell(lock, deviceId, DeviceStreamEvent::Back, false);
  }
}

bool VirtualDevices::IsLost(const std::string& deviceId) const {
  std::lock_guard lock(mutex_);
  return lost_.count(deviceId) != 0;
}

void VirtualDevices::SetBusy(const std::string& deviceId, bool busy) {
  std::lock_guard lock(mutex_);
  if (busy) {
    busy_.insert(deviceId);
  } else {
    busy_.erase(deviceId);
  }
}

// Unlike Lost and Back, only started streams on the device are stopped and told.
void VirtualDevices::FailStreams(const std::string& deviceId) {
  Lock lock(mutex_);
  StopAndTell(lock, deviceId, DeviceStreamEvent::Failed, true);
}

// A generator and an input file exclude each other for a device. The generator is looked up on
// every block, so it takes effect at once on running streams.
void VirtualDevices::SetInputGenerator(const std::string& deviceId, InputGenerator generator) {
  std::lock_guard lock(mutex_);
  inputFiles_.erase(deviceId);
  generators_[deviceId] = std::move(generator);
}

// Decodes before taking the lock, so a long decode does not hold up the clock. Running streams
// keep the file they took at Start; the new file is used from the next Start.
void VirtualDevices::SetInputFile(const std::string& deviceId, const std::string& path) {
  DWORD channels = 0;
  auto samples = std::make_shared<const std::vector<float>>(DecodeWholeFile(path, channels));
  std::lock_guard lock(mutex_);
  generators_.erase(deviceId);
  inputFiles_[deviceId] = {std::move(samples), channels};
}

void VirtualDevices::SetOutputTap(const std::string& deviceId, OutputTap tap) {
  std::lock_guard lock(mutex_);
  taps_[deviceId] = std::move(tap);
}

void VirtualDevices::Reset() {
  std::lock_guard lock(mutex_);
  manualClock_ = false;
  lost_.clear();
  busy_.clear();
  generators_.clear();
  inputFiles_.clear();
  taps_.clear();
}

// Opening fails with DEVICE on a lost device and with BUSY on a busy one. Any number of shared
// streams may be on one device, but an exclusive stream excludes all others in both directions.
void VirtualDevices::Register(const std::shared_ptr<VirtualStreamCore>& stream) {
  std::lock_guard lock(mutex_);
  const std::string& id = stream->request.deviceId;
  if (lost_.count(id) != 0) throw AudioError(BASS_ERROR_DEVICE);
  if (busy_.count(id) != 0) throw AudioError(BASS_ERROR_BUSY);
  for (const auto& other : streams_) {
    if (other->request.deviceId == id && (other->request.exclusive || stream->request.exclusive)) {
      throw AudioError(BASS_ERROR_BUSY);
    }
  }
  streams_.push_back(stream);
}

void VirtualDevices::Unregister(const std::shared_ptr<VirtualStreamCore>& stream) {
  Lock lock(mutex_);
  stream->started = false;
  std::erase(streams_, stream);
  StopClockThreadIfIdle(lock);
}

// Restarting a started stream does nothing. Each real start resets the counts of frames and
// milliseconds, rewinds the input file to its first frame, and takes a snapshot of the clock mode
// and the device's input file.
void VirtualDevices::Start(VirtualStreamCore& stream) {
  Lock lock(mutex_);
  if (lost_.count(stream.request.deviceId) != 0) throw AudioError(BASS_ERROR_DEVICE);
  if (stream.started) return;
  stream.started = true;
  stream.manualClock = manualClock_;
  stream.startedAt = std::chrono::steady_clock::now();
  stream.manualMsSinceStart = 0;
  stream.framesSinceStart = 0;
  stream.inputFileFrame = 0;
  const auto file = inputFiles_.find(stream.request.deviceId);
  stream.inputFile = file != inputFiles_.end() ? file->second : InputFile{};
  // Streams on the manual clock never need the clock thread.
  if (!stream.manualClock) StartClockThreadIfNeeded();
}

void VirtualDevices::Stop(VirtualStreamCore& stream) {
  Lock lock(mutex_);
  stream.started = false;
  StopClockThreadIfIdle(lock);
}

bool VirtualDevices::IsStarted(const VirtualStreamCore& stream) const {
  std::lock_guard lock(mutex_);
  return stream.started;
}

// Runs `framesDue` frames in blocks of at most periodFrames, since `block` holds one period. An
// input is filled and then processed; an output is processed and then tapped. For example, 720
// frames at 480 per period run as 480 and then 240.
void VirtualDevices::RunStream(VirtualStreamCore& stream, uint64_t framesDue) {
  const DWORD channels = stream.request.channels;
  const bool isInput = stream.request.direction == StreamDirection::Input;
  const auto tap = taps_.find(stream.request.deviceId);
  while (framesDue > 0) {
    const size_t frames = static_cast<size_t>(std::min<uint64_t>(framesDue, stream.periodFrames));
    float* block = stream.block.data();
    if (isInput) {
      FillInput(stream, block, frames);
      stream.callbacks.process(block, frames);
    } else {
      stream.callbacks.process(block, frames);
      if (tap != taps_.end() && tap->second) tap->second(block, frames, channels, stream.request.sampleRate);
    }
    stream.framesSinceStart += frames;
    framesDue -= frames;
  }
}

// Starts from silence. A generator, if set, replaces the file. A file fills only the channels it
// shares with the stream and stops at its end, so a mono file on a stereo stream leaves the right
// channel at zero and the rest stays silent.
void VirtualDevices::FillInput(VirtualStreamCore& stream, float* samples, size_t frames) {
  const DWORD channels = stream.request.channels;
  std::fill_n(samples, frames * channels, 0.0f);
  const auto generator = generators_.find(stream.request.deviceId);
  if (generator != generators_.end() && generator->second) {
    generator->second(samples, frames, channels, stream.request.sampleRate);
    return;
  }
  const InputFile& file = stream.inputFile;
  if (!file.samples || file.channels == 0) return;
  const size_t fileFrames = file.samples->size() / file.channels;
  const DWORD shared = std::min(channels, file.channels);
  for (size_t i = 0; i < frames && stream.inputFileFrame < fileFrames; ++i, ++stream.inputFileFrame) {
    const float* from = file.samples->data() + stream.inputFileFrame * file.channels;
    std::copy_n(from, shared, samples + i * channels);
  }
}

// Holds the lock except while waiting. Each tick runs every started real-time stream up to now,
// computed from its start time rather than counted per tick, so a late wake-up catches up in one
// go.
void VirtualDevices::ClockThread(std::shared_ptr<ClockRun> run) {
  Lock lock(mutex_);
  while (!run->stopping) {
    clockWake_.wait_for(lock, kClockTick, [&] { return run->stopping; });
    if (run->stopping) break;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& stream : streams_) {
      if (!IsRealTimeStarted(*stream)) continue;
      const auto elapsedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now - stream->startedAt);
      // Frames owed since Start: 12 ms at 48000 Hz is 12000000 ns × 48000 / 1e9 = 576 frames.
      const uint64_t due = static_cast<uint64_t>(elapsedNs.count()) * stream->request.sampleRate / 1000000000u;
      if (due > stream->framesSinceStart) RunStream(*stream, due - stream->framesSinceStart);
    }
  }
}

void VirtualDevices::StartClockThreadIfNeeded() {
  if (clockThread_.joinable()) return;
  clockRun_ = std::make_shared<ClockRun>();
  clockThread_ = std::thread([this, run = clockRun_] { ClockThread(run); });
}

// Joins the clock thread once no started real-time stream remains. The lock is dropped while
// joining because the thread needs the lock to wake and see its stop flag. The thread is moved out
// first, so a Start made during that gap can start a new thread.
void VirtualDevices::StopClockThreadIfIdle(Lock& lock) {
  if (!clockThread_.joinable()) return;
  if (std::any_of(streams_.begin(), streams_.end(), [](const auto& s) { return IsRealTimeStarted(*s); })) {
    return;
  }
  clockRun_->stopping = true;
  clockWake_.notify_all();
  std::thread finishing = std::move(clockThread_);
  lock.unlock();
  finishing.join();
  lock.lock();
}

// Stops the device's matching streams under the lock, then tells them with the lock released so
// onEvent may call back into this registry. Each stream is told under its own eventMutex and
// skipped once it is closed, so a stream being destroyed is never told after its destructor goes
// on.
void VirtualDevices::StopAndTell(Lock& lock, const std::string& deviceId, DeviceStreamEvent event,
                                 bool onlyStarted) {
  std::vector<std::shared_ptr<VirtualStreamCore>> told;
  for (const auto& stream : streams_) {
    if (stream->request.deviceId != deviceId || (onlyStarted && !stream->started)) continue;
    stream->started = false;
    told.push_back(stream);
  }
  StopClockThreadIfIdle(lock);
  lock.unlock();
  for (const auto& stream : told) {
    std::lock_guard events(stream->eventMutex);
    if (!stream->closed && stream->callbacks.onEvent) stream->callbacks.onEvent(event);
  }
  lock.lock();
}

}  // namespace audiolib
