/*
 * Decodes an audio file with the BASS library into float samples and measures, within a region
 * given in seconds, where the level first and last reaches the start, end, mix and mix-start
 * thresholds. Scan opens the stream, reads its rate, channels and stated length, and builds a
 * TScanPlan that fixes the region and how far to decode. It then decodes blocks into TWindowPeaks,
 * which hands each window's peak to the four TThresholdReach objects. From the decoded or stated
 * length and those reaches it fills in the length, start and end cuts and mix points. Any stream
 * error gives a failed result carrying an error code.
 */
#include "playback/scan/TrackScanner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "audiolib/audiolib.h"
#include "playback/scan/ThresholdReach.h"
#include "playback/scan/WindowPeaks.h"

namespace {

// Decode-only stream of 32-bit float samples, which is why frame sizes use sizeof(float).
constexpr DWORD kDecodeFlags = BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;
constexpr int64_t kWindowsPerBlock = 64;
constexpr int64_t kNoLimit = std::numeric_limits<int64_t>::max();
// BASS reports failure from these calls as all bits set in the returned count or length.
constexpr DWORD kFailedCount = static_cast<DWORD>(-1);
constexpr QWORD kUnknownLength = static_cast<QWORD>(-1);

// The decode stream of one scan, freed with it.
class TDecodeHandle {
public:
    explicit TDecodeHandle(const std::string& fileName)
        : FHandle(BASS_StreamCreateFile(0, fileName.c_str(), 0, 0, kDecodeFlags)) {}
    // A handle of 0 means creation failed and is not freed.
    ~TDecodeHandle() {
        if (FHandle != 0) BASS_StreamFree(FHandle);
    }
    TDecodeHandle(const TDecodeHandle&) = delete;
    TDecodeHandle& operator=(const TDecodeHandle&) = delete;
    HSTREAM Get() const { return FHandle; }

private:
    const HSTREAM FHandle;
};

struct TStreamFormat {
    int Rate = 0;
    int Channels = 0;
    int64_t StatedFrames = -1;  // -1: the file states no length
    int64_t BytesPerFrame() const { return static_cast<int64_t>(Channels) * static_cast<int64_t>(sizeof(float)); }
    // Integer math, at least one frame, so a very low rate cannot give an empty window.
    int64_t WindowFrames() const { return std::max<int64_t>(1, Rate * TTrackScanner::kWindowMs / 1000); }
};

// What one scan measures, in frames from the file's start.
struct TScanPlan {
    int64_t RegionStart = 0;        // first frame measured
    int64_t RegionEnd = kNoLimit;   // frame after the last one measured; kNoLimit: the file's end
    int64_t GivenStart = -1;        // the determined start, -1 none
    int64_t GivenEnd = -1;          // the determined end, -1 none
    bool Silence = false;
    bool Mix = false;
    bool MixStart = false;
    int64_t DecodeLimit = 0;        // frames to decode; kNoLimit: the whole file

    // A given start or end is taken as it is; only a missing one is searched for.
    bool SearchesStart() const { return Silence && GivenStart < 0; }
    bool SearchesEnd() const { return Silence && GivenEnd < 0; }
    bool NeedsLevels() const { return SearchesStart() || SearchesEnd() || Mix; }
};

// The thresholds of one scan, followed window by window.
struct TLevelReaches {
    TThresholdReach Start;
    TThresholdReach End;
    TThresholdReach Mix;
    TThresholdReach MixStart;

    void Add(const TLevelWindow& window) {
        Start.Add(window);
        End.Add(window);
        Mix.Add(window);
        MixStart.Add(window);
    }
};

struct TDecodeProgress {
    int64_t FramesDecoded = 0;
    bool ReachedEnd = false;
};

int64_t SecondsToFrames(double seconds, int rate) {
    // Negative seconds mean none and give -1; otherwise e.g. 1.5 s at 44100 gives 66150 frames.
    if (seconds < 0) return -1;
    return std::llround(seconds * rate);
}

double FramesToSeconds(int64_t frames, int rate) { return static_cast<double>(frames) / rate; }

int64_t FramesToMs(int64_t frames, int rate) { return std::llround(static_cast<double>(frames) * 1000.0 / rate); }

bool Contains(const TScanKinds& kinds, TScanKind kind) { return kinds.count(kind) != 0; }

std::optional<TStreamFormat> ReadFormat(HSTREAM handle) {
    BASS_CHANNELINFO info{};
    if (!BASS_ChannelGetInfo(handle, &info)) return std::nullopt;
    TStreamFormat format;
    format.Rate = static_cast<int>(info.freq);
    format.Channels = static_cast<int>(info.chans);
    if (format.Rate <= 0 || format.Channels <= 0) return std::nullopt;
    const QWORD bytes = BASS_ChannelGetLength(handle, BASS_POS_BYTE);
    // Stated bytes divided by frame size, e.g. 1,764,000 bytes of stereo float (8 bytes a frame)
    // gives 220,500 frames.
    if (bytes != kUnknownLength) format.StatedFrames = static_cast<int64_t>(bytes) / format.BytesPerFrame();
    return format;
}

TScanPlan MakePlan(const TTrackScanSettings& settings, const TStreamFormat& format, double startSec,
                   double endSec, const TScanKinds& kinds) {
    TScanPlan plan;
    plan.GivenStart = SecondsToFrames(startSec, format.Rate);
    plan.GivenEnd = SecondsToFrames(endSec, format.Rate);
    plan.RegionStart = std::max<int64_t>(plan.GivenStart, 0);
    plan.RegionEnd = plan.GivenEnd >= 0 ? plan.GivenEnd : kNoLimit;
    plan.Silence = Contains(kinds, stSilence);
    // A negative mix threshold turns mix detection off; the mix start also needs a positive
    // threshold.
    plan.Mix = Contains(kinds, stMix) && settings.MixThreshold >= 0;
    plan.MixStart = plan.Mix && settings.MixStartThreshold > 0;
    // The whole file is decoded for a prescan, for an unknown length, or when levels are needed
    // and no end is given; otherwise only up to the region end when levels are needed, or nothing
    // at all (limit 0).
    const bool wholeFile = settings.Prescan || format.StatedFrames < 0 || (plan.NeedsLevels() && plan.GivenEnd < 0);
    plan.DecodeLimit = wholeFile ? kNoLimit : (plan.NeedsLevels() ? plan.RegionEnd : 0);
    return plan;
}

// Hands the frames of a block [position, position + frames) that fall within the region on.
void FeedRegion(const float* block, int64_t position, int64_t frames, const TScanPlan& plan,
                const TStreamFormat& format, TWindowPeaks& peaks) {
    // Example: block at 0 with 4096 frames and region start 1000 passes frames 1000 to 4095, i.e.
    // 3096 frames from offset 1000 times channels.
    const int64_t from = std::max(plan.RegionStart, position);
    const int64_t to = std::min(plan.RegionEnd, position + frames);
    if (to > from) peaks.Add(block + (from - position) * format.Channels, to - from);
}

// Decodes up to the plan's limit; returns 0, or the audio library's error code.
int Decode(HSTREAM handle, const TStreamFormat& format, const TScanPlan& plan, TWindowPeaks& peaks,
           TDecodeProgress& progress) {
    // 64 windows of interleaved samples per block.
    std::vector<float> block(static_cast<size_t>(format.WindowFrames() * kWindowsPerBlock * format.Channels));
    const auto blockBytes = static_cast<DWORD>(block.size() * sizeof(float));
    // Checked before each block, so the last block may run past the limit; FeedRegion trims it to
    // the region.
    while (progress.FramesDecoded < plan.DecodeLimit) {
        const DWORD got = BASS_ChannelGetData(handle, block.data(), blockBytes);
        if (got == kFailedCount) {
            const int code = BASS_ErrorGetCode();
            // The end of the stream is not an error: it marks the length as known.
            if (code != BASS_ERROR_ENDED) return code;
            progress.ReachedEnd = true;
            break;
        }
        // A decode-only file stream gives nothing only at its end.
        if (got == 0) {
            progress.ReachedEnd = true;
            break;
        }
        // got is in bytes.
        const int64_t frames = static_cast<int64_t>(got) / format.BytesPerFrame();
        FeedRegion(block.data(), progress.FramesDecoded, frames, plan, format, peaks);
        progress.FramesDecoded += frames;
    }
    // Called once decoding stops, on every path that is not an error.
    peaks.Finish();
    return 0;
}

void SetLength(TTrackScanData& data, int64_t lengthFrames, const TStreamFormat& format) {
    data.length_bytes = lengthFrames * format.BytesPerFrame();
    data.length_sec = FramesToSeconds(lengthFrames, format.Rate);
}

void SetSilenceCuts(TTrackScanData& data, const TScanPlan& plan, const TLevelReaches& reaches,
                    int64_t lengthFrames, const TStreamFormat& format) {
    int64_t startCut = 0;
    if (plan.GivenStart >= 0) {
        startCut = plan.GivenStart;
    } else if (reaches.Start.Reached()) {
        // Window frames count from the region start, so the region start is added, e.g. region 0
        // and first loud window at 22050 at 44100 Hz gives a 0.5 s start cut.
        startCut = plan.RegionStart + reaches.Start.FirstStartFrame();
    }
    startCut = std::clamp<int64_t>(startCut, 0, lengthFrames);
    int64_t endCut = 0;
    if (plan.GivenEnd >= 0) {
        endCut = lengthFrames - plan.GivenEnd;
    } else if (reaches.End.Reached()) {
        // Frames after the last loud window, e.g. length 441000 and last end 430000 gives 11000
        // frames, about 0.249 s.
        endCut = lengthFrames - (plan.RegionStart + reaches.End.LastEndFrame());
    }
    // Clamped so the start and end cuts together never exceed the length.
    endCut = std::clamp<int64_t>(endCut, 0, lengthFrames - startCut);
    data.start_bytes = startCut * format.BytesPerFrame();
    data.start_sec = FramesToSeconds(startCut, format.Rate);
    data.end_bytes = endCut * format.BytesPerFrame();
    data.end_sec = FramesToSeconds(endCut, format.Rate);
}

void SetMixPoints(TTrackScanData& data, const TScanPlan& plan, const TLevelReaches& reaches,
                  int64_t measuredFrames, int64_t lengthFrames, const TStreamFormat& format) {
    const TThresholdReach& mix = reaches.Mix;
    // Only when the level fell below the mix threshold before the measured audio ran out. The
    // point is the time from that fall to the file's end, e.g. 44000 frames at 44100 Hz gives 998
    // ms.
    if (mix.Reached() && mix.LastEndFrame() < measuredFrames) {
        const int64_t fallsAt = plan.RegionStart + mix.LastEndFrame();
        data.DetectedMixPoint = FramesToMs(std::max<int64_t>(lengthFrames - fallsAt, 0), format.Rate);
    }
    if (plan.MixStart && reaches.MixStart.Reached()) {
        // Milliseconds from the file's start to the first window that reaches the mix-start
        // threshold.
        data.DetectedMixStartPoint = FramesToMs(plan.RegionStart + reaches.MixStart.FirstStartFrame(), format.Rate);
    }
}

TTrackScanResult Failure(int code) {
    TTrackScanResult result;
    // A zero code becomes BASS_ERROR_UNKNOWN, so a failure always carries a nonzero code.
    result.ErrorCode = code != 0 ? code : BASS_ERROR_UNKNOWN;
    return result;
}

}  // namespace

TTrackScanner::TTrackScanner(const TTrackScanSettings& settings) : FSettings(settings) {}

TTrackScanResult TTrackScanner::Scan(const std::string& fileName, double startSec, double endSec,
                                     const TScanKinds& kinds) const {
    const TDecodeHandle stream(fileName);
    if (stream.Get() == 0) return Failure(BASS_ErrorGetCode());
    const std::optional<TStreamFormat> format = ReadFormat(stream.Get());
    if (!format) return Failure(BASS_ERROR_FORMAT);

    const TScanPlan plan = MakePlan(FSettings, *format, startSec, endSec, kinds);
    // Replay gain plus playback level in dB made linear, e.g. -6 dB gives about 0.501, so quiet
    // thresholds compare with the level as it will be heard.
    const double gain = std::pow(10.0, (FSettings.ReplayGainDb + FSettings.PlaybackLevelDb) / 20.0);
    // All four are fed every window; the plan decides which results are read.
    TLevelReaches reaches{TThresholdReach(FSettings.StartThreshold, gain), TThresholdReach(FSettings.EndThreshold, gain),
                          TThresholdReach(FSettings.MixThreshold, gain),
                          TThresholdReach(FSettings.MixStartThreshold, gain)};
    TWindowPeaks peaks(format->WindowFrames(), format->Channels,
                       [&reaches](const TLevelWindow& window) { reaches.Add(window); });
    TDecodeProgress progress;
    if (const int code = Decode(stream.Get(), *format, plan, peaks, progress); code != 0) return Failure(code);

    // The decoded count when the stream's end was reached, else the stated length, because
    // decoding stopped early.
    const int64_t lengthFrames = progress.ReachedEnd ? progress.FramesDecoded : format->StatedFrames;
    TTrackScanResult result;
    result.Succeeded = true;
    SetLength(result.ScanData, lengthFrames, *format);
    // Bytes of everything decoded, including any frames past the region.
    if (FSettings.Prescan) result.ScanData.PrescannedLength = progress.FramesDecoded * format->BytesPerFrame();
    if (plan.Silence) SetSilenceCuts(result.ScanData, plan, reaches, lengthFrames, *format);
    // FramesAdded counts only region frames, the same frames the reach positions count.
    if (plan.Mix) SetMixPoints(result.ScanData, plan, reaches, peaks.FramesAdded(), lengthFrames, *format);
    return result;
}
