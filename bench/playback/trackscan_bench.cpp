// Cost of scanning a track before it plays (silence at both ends and the mix point):
//   trackscan_bench [runs]
// makes a 3-minute 44.1 kHz stereo WAV and a 192 kbit/s MP3 of it with ffmpeg (a tone between
// 2 s of silence at each end, fading out over its last 3 s) in a temporary folder, scans each
// `runs` times (default 5) with the player's default thresholds, and prints per format the mean
// wall time per file, the speed as a multiple of real time and the peak resident memory the
// scans added. The page cache is warm (the figures are not those of a cold disk).
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "playback/scan/TrackScanner.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kTrackSeconds = 180.0;

long PeakKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool MakeTracks(const fs::path& folder) {
    const std::string wav = (folder / "track.wav").string();
    const std::string make = "ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100:duration=176 "
                             "-af 'volume=12dB,afade=t=out:st=173:d=3,adelay=2000|2000,apad=pad_dur=2' -ac 2 -c:a pcm_s16le '" +
                             wav + "'";
    const std::string encode = "ffmpeg -nostdin -v error -y -i '" + wav + "' -c:a libmp3lame -b:a 192k '" +
                               (folder / "track.mp3").string() + "'";
    return std::system(make.c_str()) == 0 && std::system(encode.c_str()) == 0;
}

int ScanRepeatedly(const std::string& file, int runs) {
    TTrackScanSettings settings;
    settings.StartThreshold = 0.0177827941;
    settings.EndThreshold = 0.0070794578438;
    settings.MixThreshold = std::pow(10.0, -14.0 / 20.0);
    const TTrackScanner scanner(settings);
    const long startKb = PeakKb();
    TTrackScanResult result;
    const Clock::time_point start = Clock::now();
    for (int run = 0; run < runs; ++run) result = scanner.Scan(file, -1, -1, {stSilence, stMix});
    const double msPerFile = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / runs;
    if (!result.Succeeded) {
        std::fprintf(stderr, "%s: scan failed, error %d\n", file.c_str(), result.ErrorCode);
        return 1;
    }
    const TTrackScanData& data = result.ScanData;
    std::printf("%-4s %8.1f ms/file  %6.0fx real time  peak +%ld KB  (start %.3f s, end %.3f s, mix %lld ms)\n",
                fs::path(file).extension().c_str() + 1, msPerFile, kTrackSeconds * 1000.0 / msPerFile,
                PeakKb() - startKb, data.start_sec, data.end_sec, static_cast<long long>(data.DetectedMixPoint));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char pattern[] = "/tmp/trackscan_bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path folder(pattern);
    int status = MakeTracks(folder) ? 0 : 1;
    for (const char* name : {"track.wav", "track.mp3"}) {
        if (status == 0) status = ScanRepeatedly((folder / name).string(), runs);
    }
    fs::remove_all(folder);
    return status;
}
