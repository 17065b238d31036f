/*
 * Tests the track scanner on files built from stereo 1 kHz tones: cutting silence at each end,
 * thresholds measured at the level the file will play at, given start and end bounds, the mix
 * point where the level falls for good, reported lengths with and without a prescan, failures, and
 * scans on several threads at once. Synthesize turns a list of TPart stretches into interleaved
 * float samples. MakeFile writes them as a WAV and can encode it to MP3 or Ogg, and ScanOk runs
 * one scan and checks that it succeeded. Encoded formats get one window plus a granule of slack.
 */
#include "playback/scan/TrackScanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "audiolib/audiolib.h"
#include "AudioFixtures.h"

namespace {

using audiofixtures::TempDir;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr double kToneHz = 1000.0;
// Any level at or below this is written as exact zeros.
constexpr double kSilentDb = -1000.0;
constexpr double kWindowSec = TTrackScanner::kWindowMs / 1000.0;
// MP3 spreads an edge over part of a granule (576 frames, 13 ms): one window and that much more.
constexpr double kMp3SlackSec = kWindowSec + 0.013;

// Turns decibels into an amplitude: -14 dB gives about 0.1995.
double Gain(double db) { return std::pow(10.0, db / 20.0); }

// A stretch of the test signal: a 1 kHz tone whose level goes in dB from StartDb to EndDb.
struct TPart {
    double Seconds = 0.0;
    double StartDb = kSilentDb;
    double EndDb = kSilentDb;
    bool RightOnly = false;  // the left channel stays silent
};

TPart Tone(double seconds, double db) { return {seconds, db, db}; }
TPart Fade(double seconds, double fromDb, double toDb) { return {seconds, fromDb, toDb}; }
TPart Silence(double seconds) { return {seconds, kSilentDb, kSilentDb}; }
TPart RightOnlyTone(double seconds, double db) { return {seconds, db, db, true}; }

std::vector<float> Synthesize(const std::vector<TPart>& parts) {
    std::vector<float> samples;
    int64_t frame = 0;
    for (const TPart& part : parts) {
        // Each part is rounded to whole frames: 1.537 s gives 67782 frames.
        const auto frames = static_cast<int64_t>(std::llround(part.Seconds * kRate));
        for (int64_t i = 0; i < frames; ++i, ++frame) {
            // The level moves linearly in dB, so a fade falls exponentially in amplitude and stops
            // one frame short of EndDb.
            const double db = part.StartDb + (part.EndDb - part.StartDb) * static_cast<double>(i) / frames;
            const double amplitude = db <= kSilentDb ? 0.0 : Gain(db);
            // The phase uses the running frame count, so the tone carries on across part
            // boundaries without a jump.
            const auto sample = static_cast<float>(amplitude * std::sin(2.0 * M_PI * kToneHz * frame / kRate));
            // Samples are interleaved left then right, and a right-only part writes zero on the
            // left.
            samples.push_back(part.RightOnly ? 0.0F : sample);
            samples.push_back(sample);
        }
    }
    return samples;
}

double TotalSeconds(const std::vector<TPart>& parts) {
    double seconds = 0.0;
    for (const TPart& part : parts) seconds += part.Seconds;
    return seconds;
}

enum class TFormat { Wav, Mp3, Ogg };

const char* Name(TFormat format) {
    switch (format) {
        case TFormat::Wav: return "wav";
        case TFormat::Mp3: return "mp3";
        case TFormat::Ogg: return "ogg";
    }
    // Any value outside the three enumerators gives an empty name.
    return "";
}

TTrackScanSettings PlayerDefaults() {
    TTrackScanSettings settings;
    settings.StartThreshold = 0.0177827941;     // -35 dB
    settings.EndThreshold = 0.0070794578438;    // -43 dB
    // The mix threshold is -14 dB, which the mix cases below measure against.
    settings.MixThreshold = Gain(-14.0);
    return settings;
}

class TrackScannerTest : public ::testing::Test {
protected:
    // Writes the parts as a 32-bit float stereo WAV, encoded further when asked.
    std::string MakeFile(const std::vector<TPart>& parts, TFormat format = TFormat::Wav) {
        // The counter gives each file its own stem, so cases in one test never overwrite each
        // other's files.
        const std::string stem = "track" + std::to_string(++FFiles);
        const auto wav = FFolder / (stem + ".wav");
        audiofixtures::WriteWav(wav, Synthesize(parts), kRate, kChannels, 32);
        if (format == TFormat::Wav) return wav.string();
        const auto encoded = FFolder / (stem + "." + Name(format));
        audiofixtures::Encode(wav, encoded,
                              format == TFormat::Mp3 ? "-c:a libmp3lame -b:a 192k" : "-c:a libvorbis -q:a 6");
        return encoded.string();
    }

    static TTrackScanData ScanOk(const TTrackScanSettings& settings, const std::string& file, double startSec,
                                 double endSec, const TScanKinds& kinds) {
        // Each scan uses a new scanner built from the given settings.
        const TTrackScanResult result = TTrackScanner(settings).Scan(file, startSec, endSec, kinds);
        EXPECT_TRUE(result.Succeeded) << file << " error " << result.ErrorCode;
        return result.ScanData;
    }

    TempDir FFolder;
    int FFiles = 0;
};

struct TSilenceCase {
    const char* Name;
    TFormat Format;
    std::vector<TPart> Parts;
    double StartCutSec;
    double EndCutSec;
};

TEST_F(TrackScannerTest, CutsLeadingAndTrailingSilenceWithinAWindowOfTheTruth) {
    const std::vector<TSilenceCase> cases = {
        {"wav", TFormat::Wav, {Silence(1.537), Tone(3.0, -6), Silence(2.013)}, 1.537, 2.013},
        {"mp3", TFormat::Mp3, {Silence(1.537), Tone(3.0, -6), Silence(2.013)}, 1.537, 2.013},
        {"ogg", TFormat::Ogg, {Silence(0.7), Tone(2.0, -6), Silence(1.3)}, 0.7, 1.3},
        {"sound in one channel only", TFormat::Wav, {Silence(0.254), RightOnlyTone(1.0, -20), Silence(0.506)}, 0.254, 0.506},
        {"no silence", TFormat::Wav, {Tone(2.0, -6)}, 0.0, 0.0},
        {"quiet tail above the end threshold is kept", TFormat::Wav,
         {Silence(0.5), Tone(1.0, -6), Tone(1.0, -40), Silence(0.5)}, 0.5, 0.5},
    };
    for (const TSilenceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile(c.Parts, c.Format);
        const TTrackScanData data = ScanOk(PlayerDefaults(), file, -1, -1, {stSilence});
        // WAV is exact to one window, while encoded files also get the encoder's spread of an
        // edge.
        const double slack = c.Format == TFormat::Wav ? kWindowSec : kMp3SlackSec;
        // Cuts keep sound: never later than its start, never earlier than its end.
        EXPECT_LE(data.start_sec, c.StartCutSec + 1e-9);
        EXPECT_GE(data.start_sec, c.StartCutSec - slack);
        EXPECT_LE(data.end_sec, c.EndCutSec + 1e-9);
        EXPECT_GE(data.end_sec, c.EndCutSec - slack);
        // A WAV's length is exact, while an encoded one may differ by up to 50 ms.
        EXPECT_NEAR(data.length_sec, TotalSeconds(c.Parts), c.Format == TFormat::Wav ? 1e-9 : 0.05);
        // Bytes are counted as decoded float stereo: 44100 × 2 × 4 = 352800 per second.
        const int64_t bytesPerSec = int64_t{kRate} * kChannels * sizeof(float);
        EXPECT_NEAR(static_cast<double>(data.start_bytes), data.start_sec * bytesPerSec, 1.0);
        EXPECT_NEAR(static_cast<double>(data.end_bytes), data.end_sec * bytesPerSec, 1.0);
        EXPECT_NEAR(static_cast<double>(data.length_bytes), data.length_sec * bytesPerSec, 1.0);
        EXPECT_EQ(data.DetectedMixPoint, -1);  // not asked for
    }
}

struct TLevelCase {
    const char* Name;
    double ToneDb;
    double ReplayGainDb;
    double PlaybackLevelDb;
    bool StartThresholdReached;  // -35 dB
    bool EndThresholdReached;    // -43 dB
};

// The level that is compared is the tone plus ReplayGainDb plus PlaybackLevelDb. So -36 + 2 = -34
// clears the -35 dB start threshold, and -37 + 1.5 + 1.5 also gives -34. The -42 dB tone clears
// only the -43 dB end threshold.
TEST_F(TrackScannerTest, ThresholdsApplyToTheLevelTheFileWillPlayAt) {
    const std::vector<TLevelCase> cases = {
        {"1 dB above the start threshold", -34, 0, 0, true, true},
        {"1 dB below the start threshold", -36, 0, 0, false, true},
        {"replay gain lifts it above", -36, 2, 0, true, true},
        {"playback level drops it below", -34, 0, -2, false, true},
        {"both gains add", -37, 1.5, 1.5, true, true},
        {"1 dB above the end threshold", -42, 0, 0, false, true},
        {"1 dB below the end threshold", -44, 0, 0, false, false},
        {"playback level lifts it above the end threshold", -44, 0, 2, false, true},
    };
    for (const TLevelCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string file = MakeFile({Silence(1.0), Tone(1.0, c.ToneDb), Silence(1.0)});
        TTrackScanSettings settings = PlayerDefaults();
        settings.ReplayGainDb = c.ReplayGainDb;
        settings.PlaybackLevelDb = c.PlaybackLevelDb;
        const TTrackScanData data = ScanOk(settings, file, -1, -1, {stSilence});
        // A threshold no window reaches cuts nothing at its side.
        EXPECT_NEAR(data.start_sec, c.StartThresholdReached ? 1.0 : 0.0, kWindowSec);
        EXPECT_NEAR(data.end_sec, c.EndThresholdReached ? 1.0 : 0.0, kWindowSec);
    }
}

// Sound in two bursts: 1-2 s and 3-4 s of a 5 s file.
std::vector<TPart> TwoBursts() { return {Silence(1.0), Tone(1.0, -6), Silence(1.0), Tone(1.0, -6), Silence(1.0)}; }

struct TRangeCase {
    const char* Name;
    double StartSec;
    double EndSec;
    TScanKinds Kinds;
    double StartCutSec;
    double EndCutSec;
    int64_t MixPointMs;
    int64_t MixStartPointMs;
};

TEST_F(TrackScannerTest, AGivenStartOrEndIsKeptAndBoundsTheSearch) {
    // A given start is a position and is kept as start_sec. A given end is a position too, and
    // end_sec reports what it leaves off the file's end: 5 - 3.5 = 1.5. The mix point counts back
    // from the file's end (sound ending at 2 s gives 3000), and the mix start point counts from
    // the start. When the sound goes on at the given end there is no drop, so no mix point.
    const std::vector<TRangeCase> cases = {
        {"nothing given", -1, -1, {stSilence, stMix}, 1.0, 1.0, 1000, 1000},
        {"start given", 2.5, -1, {stSilence, stMix}, 2.5, 1.0, 1000, 3000},
        {"end given", -1, 2.5, {stSilence, stMix}, 1.0, 2.5, 3000, 1000},
        {"both given", 0.5, 2.5, {stSilence, stMix}, 0.5, 2.5, 3000, 1000},
        {"end given while the sound goes on: no drop", -1, 3.5, {stSilence, stMix}, 1.0, 1.5, -1, 1000},
        {"start given after all sound", 4.5, -1, {stSilence, stMix}, 4.5, 0.0, -1, 0},
        {"without stSilence nothing is cut", 0.5, 2.5, {stMix}, 0.0, 0.0, 3000, 1000},
    };
    const std::string file = MakeFile(TwoBursts());
    TTrackScanSettings settings = PlayerDefaults();
    // Without a mix-start threshold the mix start point stays 0, as the mix test shows.
    settings.MixStartThreshold = Gain(-20.0);
    for (const TRangeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TTrackScanData data = ScanOk(settings, file, c.StartSec, c.EndSec, c.Kinds);
        EXPECT_NEAR(data.start_sec, c.StartCutSec, 1e-9);
        EXPECT_NEAR(data.end_sec, c.EndCutSec, 1e-9);
        EXPECT_NEAR(static_cast<double>(data.DetectedMixPoint), static_cast<double>(c.MixPointMs), 1.0);
        EXPECT_NEAR(static_cast<double>(data.DetectedMixStartPoint), static_cast<double>(c.MixStartPointMs), 1.0);
        EXPECT_NEAR(data.length_sec, 5.0, 1e-9);
    }
}

struct TMixCase {
    const char* Name;
    TFormat Format;
    std::vector<TPart> Parts;
    TScanKinds Kinds;
    double MixThreshold;
    double PlaybackLevelDb;
    int64_t MixPointMs;  // -1: none
};

TEST_F(TrackScannerTest, DetectsWhereTheLevelFallsBelowTheMixThresholdForGood) {
    const double minus14 = Gain(-14.0);
    // A fade from -6 to -40 dB over 2 s passes -14 dB 8/34 of the way in.
    const int64_t fadeCrossMs = 2000 - std::llround(2000.0 * 8.0 / 34.0);
    const std::vector<TMixCase> cases = {
        {"last 2 s drop to -20 dB", TFormat::Wav, {Tone(5.0, -6), Tone(2.0, -20)}, {stMix}, minus14, 0, 2000},
        {"last 2 s drop, mp3", TFormat::Mp3, {Tone(5.0, -6), Tone(2.0, -20)}, {stMix}, minus14, 0, 2000},
        {"last 2 s fade out", TFormat::Wav, {Tone(5.0, -6), Fade(2.0, -6, -40)}, {stMix}, minus14, 0, fadeCrossMs},
        {"an earlier dip does not count", TFormat::Wav,
         {Tone(2.0, -6), Tone(1.0, -30), Tone(2.0, -6), Tone(2.0, -20)}, {stMix}, minus14, 0, 2000},
        {"level never drops", TFormat::Wav, {Tone(7.0, -6)}, {stMix}, minus14, 0, -1},
        {"never reaches the threshold", TFormat::Wav, {Tone(7.0, -20)}, {stMix}, minus14, 0, -1},
        {"playback level keeps the tail above", TFormat::Wav, {Tone(5.0, -6), Tone(2.0, -16)}, {stMix}, minus14, 4,
         -1},
        {"not asked", TFormat::Wav, {Tone(5.0, -6), Tone(2.0, -20)}, {stSilence}, minus14, 0, -1},
        {"no mix threshold", TFormat::Wav, {Tone(5.0, -6), Tone(2.0, -20)}, {stMix}, -1, 0, -1},
    };
    for (const TMixCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTrackScanSettings settings = PlayerDefaults();
        settings.MixThreshold = c.MixThreshold;
        settings.PlaybackLevelDb = c.PlaybackLevelDb;
        const TTrackScanData data = ScanOk(settings, MakeFile(c.Parts, c.Format), -1, -1, c.Kinds);
        if (c.MixPointMs < 0) {
            EXPECT_EQ(data.DetectedMixPoint, -1);
        } else {
            const double slackMs = 1000.0 * (c.Format == TFormat::Wav ? kWindowSec : kMp3SlackSec);
            // Counting back from the end, the detected point may fall short of the truth by up to
            // the slack, and never go past it.
            EXPECT_LE(data.DetectedMixPoint, c.MixPointMs);
            EXPECT_GE(static_cast<double>(data.DetectedMixPoint), static_cast<double>(c.MixPointMs) - slackMs);
        }
        EXPECT_EQ(data.DetectedMixStartPoint, 0);  // no mix-start threshold
    }
}

TEST_F(TrackScannerTest, ASilentFileIsKeptWholeWithNoMixPoint) {
    const std::string file = MakeFile({Silence(3.0)});
    const TTrackScanData data = ScanOk(PlayerDefaults(), file, -1, -1, {stSilence, stMix});
    // With no sound at all, nothing is cut at either end.
    EXPECT_EQ(data.start_sec, 0.0);
    EXPECT_EQ(data.end_sec, 0.0);
    EXPECT_EQ(data.start_bytes, 0);
    EXPECT_EQ(data.end_bytes, 0);
    EXPECT_EQ(data.DetectedMixPoint, -1);
    EXPECT_NEAR(data.length_sec, 3.0, 1e-9);
}

TEST_F(TrackScannerTest, LengthIsAlwaysSetAndPrescanCountsTheDecodedBytes) {
    for (const TFormat format : {TFormat::Wav, TFormat::Mp3}) {
        SCOPED_TRACE(Name(format));
        const std::string file = MakeFile({Tone(2.5, -6)}, format);
        const HSTREAM stream = BASS_StreamCreateFile(0, file.c_str(), 0, 0, BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT);
        ASSERT_NE(stream, 0u);
        // The length the library states for the stream, read before the whole stream is decoded
        // below.
        const auto stated = static_cast<int64_t>(BASS_ChannelGetLength(stream, BASS_POS_BYTE));
        const size_t decodedFrames = audiofixtures::ReadFloats(stream, kChannels, SIZE_MAX).size() / kChannels;
        BASS_StreamFree(stream);
        const auto decodedBytes = static_cast<int64_t>(decodedFrames * kChannels * sizeof(float));

        TTrackScanSettings settings = PlayerDefaults();
        const TTrackScanData plain = ScanOk(settings, file, -1, -1, {});
        // Without a prescan the scan reports the stated length, and PrescannedLength stays -1.
        EXPECT_EQ(plain.length_bytes, stated);
        EXPECT_EQ(plain.PrescannedLength, -1);
        settings.Prescan = true;
        const TTrackScanData prescanned = ScanOk(settings, file, -1, -1, {});
        // With a prescan, the length is the number of bytes actually decoded.
        EXPECT_EQ(prescanned.PrescannedLength, decodedBytes);
        EXPECT_EQ(prescanned.length_bytes, decodedBytes);
        EXPECT_NEAR(prescanned.length_sec, static_cast<double>(decodedFrames) / kRate, 1e-9);
    }
}

TEST_F(TrackScannerTest, AFileThatDoesNotOpenOrDecodeFailsWithTheLibrarysError) {
    const auto notAudio = FFolder / "notes.mp3";
    audiofixtures::WriteBytes(notAudio, std::string(4096, 'x'));
    const auto empty = FFolder / "empty.wav";
    audiofixtures::WriteBytes(empty, "");
    const struct {
        const char* Name;
        std::string File;
    } cases[] = {
        {"missing", (FFolder / "missing.wav").string()},
        {"a folder", FFolder.path().string()},
        {"not audio", notAudio.string()},
        {"empty", empty.string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TTrackScanResult result = TTrackScanner(PlayerDefaults()).Scan(c.File, -1, -1, {stSilence, stMix});
        EXPECT_FALSE(result.Succeeded);
        EXPECT_NE(result.ErrorCode, 0);
        // Each failure carries a specific library error code, not zero and not the generic unknown
        // error.
        EXPECT_NE(result.ErrorCode, BASS_ERROR_UNKNOWN);
    }
    // A missing file fails with the file-open error even when no scan kinds are asked for.
    EXPECT_EQ(TTrackScanner(PlayerDefaults()).Scan((FFolder / "missing.wav").string(), -1, -1, {}).ErrorCode,
              BASS_ERROR_FILEOPEN);
}

TEST_F(TrackScannerTest, ScannersOnSeveralThreadsAtOnceGiveTheSameResult) {
    const std::string file = MakeFile({Silence(0.5), Tone(2.0, -6), Tone(1.0, -20), Silence(0.5)});
    const TTrackScanData alone = ScanOk(PlayerDefaults(), file, -1, -1, {stSilence, stMix});
    std::vector<TTrackScanResult> results(4);
    std::vector<std::thread> threads;
    // The vector is sized before the threads start and is never resized, so the reference each
    // thread holds to its own slot stays valid.
    for (TTrackScanResult& result : results) {
        threads.emplace_back([&file, &result] {
            result = TTrackScanner(PlayerDefaults()).Scan(file, -1, -1, {stSilence, stMix});
        });
    }
    // All threads are joined before any result is read.
    for (std::thread& thread : threads) thread.join();
    for (const TTrackScanResult& result : results) {
        ASSERT_TRUE(result.Succeeded);
        EXPECT_EQ(result.ScanData.start_bytes, alone.start_bytes);
        EXPECT_EQ(result.ScanData.end_bytes, alone.end_bytes);
        EXPECT_EQ(result.ScanData.DetectedMixPoint, alone.DetectedMixPoint);
    }
}

}  // namespace
