/*
 * Analyses audio piped on standard input for DTMF keys. TStdinReader polls in short slices so the
 * main-thread queue keeps being served while no data has arrived. With a raw format or a WAV
 * header, the PCM streams straight into a TPcmAnalysis. Any other container is spooled whole to a
 * temporary file and given to TFileAnalysis. Every failure is thrown as std::runtime_error and
 * ends up in the result's error text, with analysed left unset.
 */
#include "cli/StdinAnalysis.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "audio/errors/AudioErrorText.h"
#include "dtmf/FileAnalysis.h"
#include "dtmf/PcmAnalysis.h"
#include "platform/MainThread.h"

namespace {

constexpr size_t ReadBytes = 64 * 1024;
// The main-thread queue is served at least this often while no input is ready.
constexpr int PollMs = 50;

// Reads standard input, serving the main-thread queue while it waits for a writer.
class TStdinReader {
 public:
  // Appends up to ReadBytes to `buffer`; false at the end of the input. Throws std::runtime_error.
  bool ReadSome(std::vector<uint8_t>& buffer) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    while (true) {
      // EINTR counts like a timeout: the queue is served and the poll repeated.
      const int ready = ::poll(&input, 1, PollMs);
      if (ready < 0 && errno != EINTR) throw std::runtime_error(std::string("cannot read: ") + std::strerror(errno));
      if (ready > 0) break;
      ProcessMainThreadQueue();
    }
    const size_t old = buffer.size();
    // The buffer grows by ReadBytes before the read and is cut back to what arrived, so bytes
    // already held stay in place.
    buffer.resize(old + ReadBytes);
    ssize_t got;
    do {
      got = ::read(STDIN_FILENO, buffer.data() + old, ReadBytes);
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw std::runtime_error(std::string("cannot read: ") + std::strerror(errno));
    buffer.resize(old + static_cast<size_t>(got));
    // A read of 0 bytes is end of input, and the buffer is left as it was.
    return got > 0;
  }
};

// PCM as it arrives: converted to floats and fed to the sentry until the input ends.
void AnalysePcm(TStdinReader& reader, std::vector<uint8_t> pending, const TPcmFormat& format,
                const TDetectOptions& options, TFileResult& result) {
  std::string error;
  std::unique_ptr<TPcmAnalysis> analysis =
      TPcmAnalysis::Start(format.sampleRate, format.channels, options.detector, error);
  if (!analysis) throw std::runtime_error(error);
  std::vector<float> samples;
  bool more = true;
  while (more) {
    // Bytes handed in as pending are converted together with the first read's data.
    more = reader.ReadSome(pending);
    samples.clear();
    const size_t used = AppendAsFloats(pending, format, samples);
    // Bytes AppendAsFloats did not use stay at the front of pending and are joined by the next
    // read.
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(used));
    // When Feed returns false, the loop stops early, Finish still runs, and any error text it
    // reports is thrown.
    if (!samples.empty() && !analysis->Feed(samples)) break;
  }
  analysis->Finish();
  if (!analysis->ErrorText().empty()) throw std::runtime_error(analysis->ErrorText());
  result.keys = analysis->Keys();
}

// A temporary file that is removed when this goes.
class TSpoolFile {
 public:
  TSpoolFile() {
    // mkstemp rewrites the XXXXXX in place, which is why pattern is a mutable string that then
    // becomes the path.
    std::string pattern = (std::filesystem::temp_directory_path() / "tonesentry-stdin-XXXXXX").string();
    FDescriptor = ::mkstemp(pattern.data());
    if (FDescriptor < 0) throw std::runtime_error(std::string("cannot make a temporary file: ") + std::strerror(errno));
    FPath = pattern;
  }
  ~TSpoolFile() {
    // unlink runs whether or not Close was called, so the file is removed on every exit path.
    if (FDescriptor >= 0) ::close(FDescriptor);
    ::unlink(FPath.c_str());
  }
  TSpoolFile(const TSpoolFile&) = delete;
  TSpoolFile& operator=(const TSpoolFile&) = delete;
  void Write(const std::vector<uint8_t>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t written = ::write(FDescriptor, bytes.data() + at, bytes.size() - at);
      if (written < 0 && errno == EINTR) continue;
      // A write of zero bytes throws as well, so the loop cannot spin without progress.
      if (written <= 0)
        throw std::runtime_error(std::string("cannot write the temporary file: ") + std::strerror(errno));
      at += static_cast<size_t>(written);
    }
  }
  void Close() {
    if (::close(FDescriptor) != 0) throw std::runtime_error("cannot write the temporary file");
    // Setting -1 stops the destructor from closing the descriptor a second time.
    FDescriptor = -1;
  }
  const std::string& Path() const { return FPath; }

 private:
  int FDescriptor = -1;
  std::string FPath;
};

// Another container: copied whole, then analysed as a file.
void AnalyseSpooled(TStdinReader& reader, std::vector<uint8_t> pending, const TDetectOptions& options,
                    TFileResult& result) {
  TSpoolFile spool;
  bool more = true;
  while (more) {
    // The sniffed bytes are written first, then each later read, until end of input.
    spool.Write(pending);
    pending.clear();
    more = reader.ReadSome(pending);
  }
  // Closing before the analysis opens the path means a close failure is reported before any
  // analysis.
  spool.Close();
  TOpenError error;
  std::unique_ptr<TFileAnalysis> analysis = TFileAnalysis::Open(spool.Path(), error, options.detector);
  if (!analysis) {
    // The open error's problem text is preferred; otherwise the audio library's code is put into
    // words.
    throw std::runtime_error(error.problem.empty() ? AudioErrorText(error.audioErrorCode, true) : error.problem);
  }
  analysis->RunToEnd();
  if (!analysis->ErrorText().empty()) throw std::runtime_error(analysis->ErrorText());
  result.keys = analysis->Keys();
}

}  // namespace

TFileResult AnalyseStdin(const TDetectOptions& options) {
  TFileResult result;
  // "-" stands for standard input in the result.
  result.path = "-";
  try {
    TStdinReader reader;
    std::vector<uint8_t> start;
    if (options.rawFormat) {
      AnalysePcm(reader, std::move(start), *options.rawFormat, options, result);
    } else {
      bool more = true;
      while (more && start.size() < 12) more = reader.ReadSome(start);
      // Only wholly empty input is rejected here. Short input goes on to the spool or the WAV
      // parser.
      if (start.empty()) throw std::runtime_error("no audio on standard input");
      if (!LooksLikeWav(start)) {
        AnalyseSpooled(reader, std::move(start), options, result);
      } else {
        std::optional<TWavHeader> header;
        // Reads until the header parses. dataOffset then marks where the samples begin, and the
        // bytes after it are the first PCM.
        while (!(header = ParseWavHeader(start))) {
          if (!reader.ReadSome(start)) throw std::runtime_error("the WAV header ends early");
        }
        start.erase(start.begin(), start.begin() + static_cast<std::ptrdiff_t>(header->dataOffset));
        AnalysePcm(reader, std::move(start), header->format, options, result);
      }
    }
    result.analysed = true;
  } catch (const std::runtime_error& error) {
    result.error = error.what();
  }
  return result;
}
