#pragma once
// The four values of an automatic-gain setting, as the controller hands them to every engine.
//
// The effect measures the level of what plays (RMS over all channels in 50 ms windows, in dBFS:
// 0 dBFS is a full-scale square wave, a full-scale sine reads -3 dBFS) and moves its gain so that
// the level comes out at target_lev.
struct TAutoAmpPreset {
    float target_lev = -18.0f;  // dBFS RMS the gain aims the output at
    // dBFS RMS below which a passage counts as quiet: its gain is held as it is, so pauses, fades
    // and noise are not pulled up to the target.
    float quiet_lev = -45.0f;
    float rate = 3.0f;      // dB per second: the fastest the gain moves while it follows the level
    float delay = 1000.0f;  // ms the level must stay off target before the gain starts to follow
};

// The preset with each value made usable: a value that is not finite becomes its default, and
// each is held to its range (target_lev -60..0, quiet_lev -120..0, rate 0..200 dB/s, delay
// 0..60000 ms). A rate of 0 freezes the gain.
TAutoAmpPreset UsableAutoAmpPreset(const TAutoAmpPreset& preset);
