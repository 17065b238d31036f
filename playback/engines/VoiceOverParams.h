#pragma once
// TVIParams: how a voice-over is laid over a track, as a playlist entry's VoiceInsParams text holds
// it, with the parser and the formatter of that text. Pure functions; any thread.
//
// The text: pairs `key=value` separated by ';', keys in any letter case, spaces around a key
// ignored, empty pairs (a ';' at the end) ignored:
//   path=/srv/vo/station-id.mp3;position=1;probability=50;level=-3.5;expires=2026-12-31T23:59:00
//   path       the voice-over file, or a folder to take one of its audio files from (see
//              ChooseVoiceOverFile); required and not empty. Taken exactly as written (spaces kept),
//              except that ";;" stands for one ';' (so ";;" always belongs to a value: a ';' that
//              ends a path is written ";;" before the separator, as in "path=a;;;level=1").
//   position   0: the voice-over starts at the insert point; 1: it ends there.          [0]
//   probability  percent, a whole number 0-100, of the times it is laid over.          [100]
//   level      dB, a decimal number with '.' ("-3.5"; exponents allowed), finite.      [0]
//   expires    local date-time "YYYY-MM-DDTHH:MM:SS", years 1900-9999; its presence sets
//              Expiration. Without it there is no expiration.
// Spaces around the values of position, probability, level and expires are ignored. Anything
// else fails: a pair without '=', an unknown or repeated key, a bad value, no path.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/format/DateTime.h"

struct TVIParams {
  std::string Path;
  int32_t Position = 0;       // 0 = starts at the insert point, 1 = ends there
  int32_t Probability = 100;  // percent
  double Level = 0.0;         // dB
  bool Expiration = false;
  TDateTime Expires = 0.0;    // in force when Expiration
};

// The record of `text`, or nothing with `error` telling what is wrong (in English, naming the
// pair), e.g. `unknown key "volume"`.
std::optional<TVIParams> ParseVIParams(std::string_view text, std::string& error);

// The text of `params` in the form above: path first, then position, probability and level,
// then expires when Expiration (rounded to the second). ParseVIParams reads it back to the same
// record for any Path that is not empty, Position 0 or 1, Probability 0-100, a finite Level and,
// with Expiration, an Expires in whole seconds within the years 1900-9999.
std::string FormatVIParams(const TVIParams& params);
