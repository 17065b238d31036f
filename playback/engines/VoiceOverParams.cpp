/*
 * Reads and writes the key=value text of voice-over parameters. ParseVIParams splits the text at
 * single ';', trims and matches each key against kKeys regardless of case, and rejects repeats
 * through the seen list. TakeValue then converts each value into a record that starts at the
 * struct's defaults. FormatVIParams writes the fields back, doubling each ';' in the path so that
 * SplitPairs restores it.
 */
#include "playback/engines/VoiceOverParams.h"

#include <array>
#include <charconv>
#include <cmath>
#include <vector>

#include "playback/engines/DateTimeText.h"
#include "settings/format/TextCase.h"

namespace {

constexpr std::array<std::string_view, 5> kKeys = {"path", "position", "probability", "level", "expires"};

// The key as kKeys spells it, or empty for an unknown one.
std::string KnownKey(std::string_view key) {
  for (std::string_view known : kKeys) {
    // Returns the kKeys spelling, so "PATH" becomes "path" and the exact == tests in TakeValue and
    // the repeat check work.
    if (SameText(known, key)) return std::string(known);
  }
  return {};
}

std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Splits at single ';'; ";;" is a ';' of the text.
std::vector<std::string> SplitPairs(std::string_view text) {
  // Starting with one empty pair means a text without ';' is a single pair, and a trailing ';'
  // leaves an empty last pair that the parser skips.
  std::vector<std::string> pairs(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ';') {
      pairs.back() += text[i];
    } else if (i + 1 < text.size() && text[i + 1] == ';') {
      pairs.back() += ';';
      ++i;
    } else {
      pairs.emplace_back();
    }
  }
  return pairs;
}

std::optional<int32_t> WholeNumber(std::string_view text, int32_t low, int32_t high) {
  text = Trimmed(text);
  int32_t value = 0;
  // from_chars accepts no leading spaces or '+', which is why the text is trimmed first. The end
  // check rejects trailing text such as "1x".
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
  return value;
}

std::optional<double> DecimalNumber(std::string_view text) {
  text = Trimmed(text);
  double value = 0;
  // from_chars ignores the locale, so '.' is always the decimal point. It parses "inf" and "nan",
  // which the isfinite test then rejects.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string BadValue(const std::string& key, const std::string& value, const char* expected) {
  return "bad value for " + key + ": \"" + value + "\" (" + expected + ")";
}

// Puts the value of one of kKeys into params; the error text, empty when it fits.
std::string TakeValue(const std::string& key, const std::string& value, TVIParams& params) {
  if (key == "path") {
    params.Path = value;
  } else if (key == "position") {
    const auto position = WholeNumber(value, 0, 1);
    if (!position) return BadValue(key, value, "0 or 1");
    params.Position = *position;
  } else if (key == "probability") {
    const auto probability = WholeNumber(value, 0, 100);
    if (!probability) return BadValue(key, value, "a whole number 0 to 100");
    params.Probability = *probability;
  } else if (key == "level") {
    const auto level = DecimalNumber(value);
    if (!level) return BadValue(key, value, "a number of dB");
    params.Level = *level;
  } else {  // expires
    // Unlike path, this value is trimmed before parsing, because the date form allows no spaces.
    const auto expires = ParseIsoDateTime(Trimmed(value));
    if (!expires) return BadValue(key, value, "YYYY-MM-DDTHH:MM:SS");
    params.Expiration = true;
    params.Expires = *expires;
  }
  return {};
}

std::string EscapedPath(const std::string& path) {
  std::string escaped;
  for (char c : path) {
    escaped += c;
    // Doubling every ';' means a path ending in ';' is written ";;" before the next separator,
    // which SplitPairs reads back as one ';'.
    if (c == ';') escaped += ';';
  }
  return escaped;
}

std::string NumberText(double value) {
  char text[32];
  // to_chars without a precision writes the shortest text that reads back to the same double, so
  // Level survives the round trip exactly.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

}  // namespace

std::optional<TVIParams> ParseVIParams(std::string_view text, std::string& error) {
  TVIParams params;
  std::vector<std::string> seen;
  for (const std::string& pair : SplitPairs(text)) {
    // Skips empty or space-only pairs, such as the one left by a trailing ';'.
    if (Trimmed(pair).empty()) continue;
    // Only the first '=' splits the pair, so "path=a=b" gives the path "a=b".
    const size_t equals = pair.find('=');
    if (equals == std::string::npos) {
      error = "no '=' in \"" + pair + "\"";
      return std::nullopt;
    }
    const std::string_view written = Trimmed(std::string_view(pair).substr(0, equals));
    const std::string key = KnownKey(written);
    if (key.empty()) {
      error = "unknown key \"" + std::string(written) + "\"";
      return std::nullopt;
    }
    for (const std::string& earlier : seen) {
      if (earlier == key) {
        error = "key \"" + key + "\" given twice";
        return std::nullopt;
      }
    }
    seen.push_back(key);
    error = TakeValue(key, pair.substr(equals + 1), params);
    if (!error.empty()) return std::nullopt;
  }
  // Catches both a missing path key and "path=" with nothing after it.
  if (params.Path.empty()) {
    error = "no path";
    return std::nullopt;
  }
  return params;
}

std::string FormatVIParams(const TVIParams& params) {
  std::string text = "path=" + EscapedPath(params.Path) + ";position=" + std::to_string(params.Position) +
                     ";probability=" + std::to_string(params.Probability) + ";level=" + NumberText(params.Level);
  if (params.Expiration) text += ";expires=" + FormatIsoDateTime(params.Expires);
  return text;
}
