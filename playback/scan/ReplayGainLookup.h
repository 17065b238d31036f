#pragma once
// The replay gain of the track about to play, from the tags a playlist entry holds.
#include <optional>
#include <string_view>

#include "playback/levels/TrackData.h"
#include "playback/playlist/PlaylistEntry.h"

class TPlayerSettings;

// Stores in trackData.ReplayGain, dB, the gain of entry's replay-gain tags and says whether there
// was one. Nothing (false, 0) when replayGainType < 1 or > 2, or for a video file or a line input.
// Type 1 takes the track tag (ReplayGain_T), the album tag (ReplayGain_A) when the track has none;
// type 2 the album tag first, then the track tag. A tag that ReplayGainTagDb cannot read counts as
// none. The gain found is the tag's value plus preampRG (dB); with no tag it is 0 and the result
// false. Pure; any thread.
bool LoadReplayGain(const TPlaylistEntry& entry, bool isVideoOrLineInput, int replayGainType, double preampRG,
                    TTrackData& trackData);
// The same with ReplayGainType and ReplayGainPreampRG of `settings`.
bool LoadReplayGain(const TPlaylistEntry& entry, bool isVideoOrLineInput, const TPlayerSettings& settings,
                    TTrackData& trackData);

// The dB value of a replay-gain tag: a decimal number with an optional sign ("-6.52", "+1.2"),
// then optionally the unit "dB" (any letter case), spaces allowed before, between and after.
// Nothing for anything else (empty, other text after the number, a comma for the point, not finite).
std::optional<double> ReplayGainTagDb(std::string_view tag);
