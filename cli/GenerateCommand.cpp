/*
 * Renders DTMF keys from the tone generator into a 16-bit mono WAV file. RunGenerate opens a
 * decoding tone stream and writes through a TReplacementFile, calling Commit only after WriteWav
 * reports no failure. Failures from the stream, libsndfile, the commit or a std::system_error are
 * printed to standard error with status 1.
 */
#include "cli/GenerateCommand.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

#include "audio/errors/AudioErrorText.h"
#include "platform/ReplacementFile.h"
#include "playback/audio_dtmfgen.h"

namespace {

constexpr int GeneratorRate = 44100;
// This is BASS_ChannelGetData's failure value, which a decoding stream also returns once it has
// ended.
constexpr DWORD ReadFailed = 0xFFFFFFFF;

// The tone generator's stream, freed when done.
class TToneStream {
 public:
  // Prefixes the keys with "dtmf=". A handle of 0 means creation failed, which RunGenerate checks
  // before writing.
  explicit TToneStream(const std::string& keys)
      : FHandle(CreateDTMFStream("dtmf=" + keys, BASS_STREAM_DECODE)) {}
  ~TToneStream() { BASS_StreamFree(FHandle); }
  TToneStream(const TToneStream&) = delete;
  TToneStream& operator=(const TToneStream&) = delete;
  HSTREAM Handle() const { return FHandle; }

 private:
  HSTREAM FHandle;
};

// Writes the whole stream as 16-bit mono WAV to descriptor; returns why it failed, or "".
std::string WriteWav(HSTREAM stream, int descriptor) {
  SF_INFO info{};
  info.samplerate = GeneratorRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  // SF_FALSE leaves the descriptor open after sf_close, so TReplacementFile keeps ownership of it.
  SNDFILE* file = sf_open_fd(descriptor, SFM_WRITE, &info, SF_FALSE);
  if (!file) return sf_strerror(nullptr);
  std::string failure;
  std::vector<int16_t> block(4096);
  for (;;) {
    // Asks for 4096 samples at 2 bytes each, 8192 bytes. With one channel, frames are the bytes
    // read over 2.
    const DWORD read = BASS_ChannelGetData(stream, block.data(), static_cast<DWORD>(block.size() * 2));
    if (read == ReadFailed) break;
    const sf_count_t frames = read / 2;
    if (sf_write_short(file, block.data(), frames) != frames) {
      failure = sf_strerror(file);
      break;
    }
  }
  // Closing writes the final header; a failure there leaves a damaged file too.
  if (sf_close(file) != 0 && failure.empty()) failure = "the WAV header cannot be written";
  return failure;
}

}  // namespace

int RunGenerate(const TGenerateOptions& options) {
  const TToneStream stream(options.keys);
  if (stream.Handle() == 0) {
    std::fprintf(stderr, "tonesentry: cannot create the tone stream: %s\n",
                 AudioErrorText(BASS_ErrorGetCode(), true).c_str());
    return 1;
  }
  std::string failure;
  try {
    // Commit is reached only when WriteWav returned no failure text.
    TReplacementFile output(options.outputPath);
    failure = WriteWav(stream.Handle(), output.Descriptor());
    if (failure.empty()) {
      if (const int error = output.Commit()) failure = std::strerror(error);
    }
  } catch (const std::system_error& error) {
    // Covers a system_error thrown while opening the replacement file or later in the block.
    failure = std::strerror(error.code().value());
  }
  if (failure.empty()) return 0;
  std::fprintf(stderr, "tonesentry: %s: %s\n", options.outputPath.c_str(), failure.c_str());
  return 1;
}
