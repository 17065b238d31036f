/*
 * Reads replay-gain tag text into a dB value and picks which of an entry's two tags to use, adding
 * the preamp to what it finds. The settings overload only reads the type and preamp from
 * TPlayerSettings and forwards them to the other.
 */
#include "playback/scan/ReplayGainLookup.h"

#include <charconv>
#include <cmath>

#include "settings/format/TextCase.h"
#include "settings/player/PlayerSettings.h"

namespace {

// Trims spaces and tabs at both ends, e.g. "  -6.5 dB " becomes "-6.5 dB"; all blank gives an
// empty view.
std::string_view WithoutSpaces(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::optional<double> ReplayGainTagDb(std::string_view tag) {
  tag = WithoutSpaces(tag);
  if (!tag.empty() && tag.front() == '+') tag.remove_prefix(1);  // from_chars takes no '+'
  double value = 0;
  // The fixed format takes no exponent, so "1e5" stops after "1" and then fails on the unit check;
  // empty text fails here.
  const auto [end, error] = std::from_chars(tag.data(), tag.data() + tag.size(), value, std::chars_format::fixed);
  if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
  // What follows the number, trimmed, must be nothing or "dB".
  const std::string_view unit = WithoutSpaces(tag.substr(static_cast<size_t>(end - tag.data())));
  if (!unit.empty() && !SameText(unit, "dB")) return std::nullopt;
  return value;
}

bool LoadReplayGain(const TPlaylistEntry& entry, bool isVideoOrLineInput, int replayGainType, double preampRG,
                    TTrackData& trackData) {
  // Reset first, so every false return leaves 0.
  trackData.ReplayGain = 0.0;
  if (replayGainType < 1 || replayGainType > 2 || isVideoOrLineInput) return false;
  const std::string& first = replayGainType == 1 ? entry.ReplayGain_T : entry.ReplayGain_A;
  const std::string& second = replayGainType == 1 ? entry.ReplayGain_A : entry.ReplayGain_T;
  std::optional<double> gainDb = ReplayGainTagDb(first);
  if (!gainDb) gainDb = ReplayGainTagDb(second);
  if (!gainDb) return false;
  // Example: tag "-6.5 dB" with preamp 3 gives -3.5.
  trackData.ReplayGain = *gainDb + preampRG;
  return true;
}

bool LoadReplayGain(const TPlaylistEntry& entry, bool isVideoOrLineInput, const TPlayerSettings& settings,
                    TTrackData& trackData) {
  return LoadReplayGain(entry, isVideoOrLineInput, settings.ReplayGainType(), settings.ReplayGainPreampRG(),
                        trackData);
}
