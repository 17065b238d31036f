/*
 * For windows whose peak times gain reaches the threshold, records the first one's start frame and
 * the last one's end frame.
 */
#include "playback/scan/ThresholdReach.h"

TThresholdReach::TThresholdReach(double threshold, double gain) : FThreshold(threshold), FGain(gain) {}

void TThresholdReach::Add(const TLevelWindow& window) {
    if (static_cast<double>(window.Peak) * FGain < FThreshold) return;
    if (FFirstStartFrame < 0) FFirstStartFrame = window.StartFrame;
    FLastEndFrame = window.StartFrame + window.Frames;
}
