#pragma once
// Measures an audio file before it plays: the silence to cut at its start and end, its length,
// and the mix point where the next item may start. The file is decoded with the audio library
// (32-bit float, decode only) and streamed block by block; memory does not grow with the file.
//
// Level: the peak of all channels over windows of kWindowMs (the last window may be shorter),
// multiplied by the gain the file will play at, 10^((ReplayGainDb + PlaybackLevelDb) / 20), and
// compared with the linear thresholds; a window "reaches" a threshold when it is at or above it.
// Cuts fall on window boundaries, always on the side that keeps sound: a cut is at most one
// window short of the first or last sample that reaches the threshold.
//
// Frames, bytes and seconds all count the decoded stream from its first frame, as
// BASS_ChannelGetLength(BASS_POS_BYTE) and BASS_ChannelBytes2Seconds do (bytes of float samples
// of every channel).
//
// Any thread; a scanner holds only its settings, so several may scan at once.
#include <cstdint>
#include <set>
#include <string>

#include "playback/levels/TrackData.h"

enum TScanKind { stMix, stSilence };
using TScanKinds = std::set<TScanKind>;

struct TTrackScanSettings {
    double StartThreshold = 0.0;     // linear: sound starts where the level reaches it
    double EndThreshold = 0.0;       // linear: sound ends after the last window reaching it
    double ReplayGainDb = 0.0;       // the file's replay gain, dB
    double MixThreshold = -1.0;      // linear: level below which the end may be mixed; < 0 none
    bool Prescan = false;            // decode the whole file and report its counted length
    double PlaybackLevelDb = 0.0;    // the tag level plus the item's level, dB
    double MixStartThreshold = 0.0;  // linear: level where the mix start is; <= 0 none
};

struct TTrackScanResult {
    bool Succeeded = false;
    int ErrorCode = 0;        // the audio library's BASS_ERROR_* code when not Succeeded, else 0
    TTrackScanData ScanData;  // meaningful only when Succeeded
};

class TTrackScanner {
public:
    static constexpr int kWindowMs = 10;

    explicit TTrackScanner(const TTrackScanSettings& settings);

    // Scans `fileName` between `startSec` and `endSec` (seconds from the file's start; -1 = not
    // determined: the file's start, its end). What is measured, by kind:
    // - always: length_bytes and length_sec; the file's stated length, or the decoded frames
    //   counted whenever the whole file was decoded (and whenever no length is stated).
    // - Prescan: the whole file is decoded; PrescannedLength is its decoded length in bytes (the
    //   same unit as length_bytes); -1 without Prescan.
    // - stSilence: start_sec/start_bytes is the cut at the start: the given start when
    //   determined, else the start of the first window reaching StartThreshold. end_sec/end_bytes
    //   is the cut at the end, measured back from the file's end: length - the given end when
    //   determined, else length - the end of the last window reaching EndThreshold between the
    //   start and the end. A threshold no window reaches cuts nothing at that side (a silent
    //   file is kept whole, not cut away). The end cut never passes the start cut. Without
    //   stSilence both cuts are 0.
    // - stMix (only with MixThreshold >= 0): DetectedMixPoint is the ms from the end of the last
    //   window between the start and the end that reaches MixThreshold to the end of the file
    //   (the end the controller counts its mix times back from). -1 when no window reaches it or
    //   when the last one that does runs up to the end (the level never drops). With
    //   MixStartThreshold > 0 DetectedMixStartPoint is the ms from the file's start to the first
    //   window from the start on that reaches it (0 when none does); 0 otherwise.
    // Decoding stops at the end when it is determined and neither Prescan nor an unknown length
    // needs the rest; nothing is decoded when no level is needed. The part before a determined
    // start is decoded but not measured (decoding from the top keeps positions exact).
    //
    // Fails (Succeeded false, ErrorCode set, nothing thrown) when the file does not open or
    // decode (BASS_ERROR_FILEOPEN, FILEFORM, NOTAUDIO, CODEC, ...); bounded by the file's size.
    TTrackScanResult Scan(const std::string& fileName, double startSec, double endSec,
                          const TScanKinds& kinds) const;

    const TTrackScanSettings& Settings() const { return FSettings; }

private:
    const TTrackScanSettings FSettings;
};
