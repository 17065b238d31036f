/*
 * Keeps window state across Add calls, so a window split between two blocks stays whole: each
 * frame raises the peak over all channels, a full window is handed on at once, and Finish flushes
 * the rest.
 */
#include "playback/scan/WindowPeaks.h"

#include <algorithm>
#include <cmath>
#include <utility>

TWindowPeaks::TWindowPeaks(int64_t windowFrames, int channels, TOnWindow onWindow)
    : FWindowFrames(std::max<int64_t>(windowFrames, 1)),
      FChannels(std::max(channels, 1)),
      FOnWindow(std::move(onWindow)) {}

void TWindowPeaks::Add(const float* samples, int64_t frames) {
    for (int64_t frame = 0; frame < frames; ++frame) {
        const float* first = samples + frame * FChannels;
        for (int channel = 0; channel < FChannels; ++channel) {
            FPeak = std::max(FPeak, std::fabs(first[channel]));
        }
        ++FFramesInWindow;
        if (FFramesInWindow == FWindowFrames) CloseWindow();
    }
    FFramesAdded += frames;
}

void TWindowPeaks::Finish() {
    if (FFramesInWindow > 0) CloseWindow();
}

void TWindowPeaks::CloseWindow() {
    FOnWindow(TLevelWindow{FWindowStart, FFramesInWindow, FPeak});
    // Example: 1000 frames in windows of 441 give starts 0, 441 and 882, the last, from Finish,
    // holding 118 frames.
    FWindowStart += FFramesInWindow;
    FFramesInWindow = 0;
    FPeak = 0.0F;
}
