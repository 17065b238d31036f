#pragma once
// Splits decoded audio into fixed windows of sample frames and hands on the peak of each: the
// largest absolute sample of any channel in the window. The level measure of the track scanner.
// One object per scan; not shared between threads.
#include <cstdint>
#include <functional>

struct TLevelWindow {
    int64_t StartFrame = 0;  // first frame of the window, counted from the first frame added
    int64_t Frames = 0;      // frames in it: the window size, fewer only for the last one
    float Peak = 0.0F;       // linear, full scale 1.0
};

class TWindowPeaks {
public:
    using TOnWindow = std::function<void(const TLevelWindow&)>;

    // windowFrames >= 1 (raised to 1 when below); channels >= 1.
    TWindowPeaks(int64_t windowFrames, int channels, TOnWindow onWindow);

    // Adds `frames` interleaved float frames; calls onWindow for each window they complete.
    void Add(const float* samples, int64_t frames);
    // Hands on the last, partly filled window, if any. Call once after the last Add.
    void Finish();

    int64_t FramesAdded() const { return FFramesAdded; }

private:
    void CloseWindow();

    const int64_t FWindowFrames;
    const int FChannels;
    const TOnWindow FOnWindow;
    int64_t FFramesAdded = 0;
    int64_t FWindowStart = 0;
    int64_t FFramesInWindow = 0;
    float FPeak = 0.0F;
};
