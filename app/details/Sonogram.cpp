/*
 * Computes a sonogram of part of a file. The decode stream is read in successive FFT frames; each
 * frame's magnitudes are merged by maximum into its column, and several frames share a column so
 * there are no more than maxColumns. The loudest values are then turned into dB, floored at
 * SonogramFloorDb. stopRequested aborts with no result, and onProgress receives fractions from 0
 * to 1.
 */
#include "app/details/Sonogram.h"

#include <algorithm>
#include <cmath>

#include "audio/errors/AudioErrorText.h"
#include "audiolib/audiolib.h"

namespace {

constexpr int SmallestFftSize = 256;
constexpr int LargestFftSize = 8192;
constexpr int ProgressEveryFrames = 256;

// The smallest FFT whose bins are no wider than binWidthHz (the largest one for a very high rate).
int FftSizeFor(double sampleRate, double binWidthHz) {
  int size = SmallestFftSize;
  while (size < LargestFftSize && sampleRate / size > binWidthHz) size *= 2;
  return size;
}

DWORD FftFlag(int fftSize) {
  DWORD flag = BASS_DATA_FFT256;
  // Relies on the library's FFT flags for doubling sizes being consecutive values from
  // BASS_DATA_FFT256; for example, 1024 gives FFT256 + 2.
  for (int size = SmallestFftSize; size < fftSize; size *= 2) ++flag;
  return flag;
}

// Frees the decode stream however the computation ends.
class TDecodeStream {
 public:
  explicit TDecodeStream(const std::string& path)
      : FHandle(BASS_StreamCreateFile(0, path.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT)) {}
  ~TDecodeStream() {
    if (FHandle != 0) BASS_StreamFree(FHandle);
  }
  TDecodeStream(const TDecodeStream&) = delete;
  TDecodeStream& operator=(const TDecodeStream&) = delete;
  HSTREAM Handle() const { return FHandle; }

 private:
  HSTREAM FHandle;
};

std::string LastAudioError() { return AudioErrorText(BASS_ErrorGetCode(), true); }

}  // namespace

std::optional<TSonogram> ComputeSonogram(const TSonogramRequest& request, std::string& error,
                                               const std::function<bool()>& stopRequested,
                                               const std::function<void(double)>& onProgress) {
  const TDecodeStream stream(request.path);
  BASS_CHANNELINFO info{};
  // A zero rate is rejected because every later size is divided by it.
  if (stream.Handle() == 0 || !BASS_ChannelGetInfo(stream.Handle(), &info) || info.freq == 0) {
    error = LastAudioError();
    return std::nullopt;
  }
  const double rate = info.freq;
  const QWORD lengthBytes = BASS_ChannelGetLength(stream.Handle(), BASS_POS_BYTE);
  // When the length is unknown, fileSeconds is 0, so both ends clamp to 0 and one frame is read.
  const double fileSeconds = lengthBytes == static_cast<QWORD>(-1) ? 0 : BASS_ChannelBytes2Seconds(stream.Handle(), lengthBytes);
  const double startSeconds = std::clamp(request.startSeconds, 0.0, fileSeconds);
  // A negative end means the end of the file.
  const double endSeconds = request.endSeconds < 0 ? fileSeconds : std::clamp(request.endSeconds, startSeconds, fileSeconds);
  if (startSeconds > 0 &&
      !BASS_ChannelSetPosition(stream.Handle(), BASS_ChannelSeconds2Bytes(stream.Handle(), startSeconds), BASS_POS_BYTE)) {
    error = LastAudioError();
    return std::nullopt;
  }

  const int fftSize = FftSizeFor(rate, request.binWidthHz);
  // For example, 10 s at 44100 Hz with a 4096-point FFT gives ceil(107.7) = 108 frames; there is
  // always at least one.
  const long long frames = std::max(1LL, std::llround(std::ceil((endSeconds - startSeconds) * rate / fftSize)));
  // Rounds up so that the columns never exceed maxColumns: 108 frames with maxColumns 50 gives 3
  // frames per column and 36 columns. The inner max prevents a division by zero.
  const long long framesPerColumn = std::max(1LL, (frames + request.maxColumns - 1) / std::max(1, request.maxColumns));

  TSonogram spectrogram;
  spectrogram.startSeconds = startSeconds;
  spectrogram.binWidthHz = rate / fftSize;
  spectrogram.secondsPerColumn = static_cast<double>(framesPerColumn) * fftSize / rate;
  spectrogram.fileSeconds = fileSeconds;
  spectrogram.columns = static_cast<int>((frames + framesPerColumn - 1) / framesPerColumn);
  // The bins stop at the one holding SonogramTopHz, and never exceed the half spectrum that the
  // FFT returns.
  spectrogram.bins = std::min(fftSize / 2, static_cast<int>(SonogramTopHz / spectrogram.binWidthHz) + 1);
  std::vector<float> loudest(static_cast<size_t>(spectrogram.columns) * spectrogram.bins, 0.0f);

  std::vector<float> magnitudes(fftSize / 2);
  const DWORD flag = FftFlag(fftSize);
  for (long long frame = 0; frame < frames; ++frame) {
    if (stopRequested && stopRequested()) return std::nullopt;
    if (onProgress && frame % ProgressEveryFrames == 0) onProgress(static_cast<double>(frame) / frames);
    // Each call consumes the next frame. A read error or the end of the data leaves the remaining
    // columns at 0, which become the floor level.
    if (BASS_ChannelGetData(stream.Handle(), magnitudes.data(), flag) == static_cast<DWORD>(-1)) break;
    // Frame 5 with 3 frames per column lands in column 1.
    float* column = &loudest[static_cast<size_t>(frame / framesPerColumn) * spectrogram.bins];
    for (int bin = 0; bin < spectrogram.bins; ++bin) column[bin] = std::max(column[bin], magnitudes[bin]);
  }
  spectrogram.levelsDb.resize(loudest.size());
  std::transform(loudest.begin(), loudest.end(), spectrogram.levelsDb.begin(), [](float magnitude) {
    // Silence (0) maps straight to the floor, since log10(0) is minus infinity.
    return magnitude > 0 ? std::max(SonogramFloorDb, 20 * std::log10(magnitude)) : SonogramFloorDb;
  });
  if (onProgress) onProgress(1);
  return spectrogram;
}
