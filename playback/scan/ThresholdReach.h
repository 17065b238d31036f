#pragma once
// Where the level of a stream of windows reaches one threshold: the start of the first window and
// the end of the last window whose peak, multiplied by the playing gain, is at or above it.
// Frames are counted as the windows count them. One object per scan and threshold.
#include <cstdint>

#include "playback/scan/WindowPeaks.h"

class TThresholdReach {
public:
    // threshold and gain are linear (full scale 1.0).
    TThresholdReach(double threshold, double gain);

    void Add(const TLevelWindow& window);

    bool Reached() const { return FFirstStartFrame >= 0; }
    int64_t FirstStartFrame() const { return FFirstStartFrame; }  // -1 when never reached
    int64_t LastEndFrame() const { return FLastEndFrame; }        // -1 when never reached

private:
    const double FThreshold;
    const double FGain;
    int64_t FFirstStartFrame = -1;
    int64_t FLastEndFrame = -1;
};
