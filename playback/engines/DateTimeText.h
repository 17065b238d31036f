#pragma once
// TDateTime values as ISO 8601 local date-time text, "YYYY-MM-DDTHH:MM:SS" (no zone, no fraction),
// for the years 1900 to 9999. Pure functions; any thread.
#include <optional>
#include <string>
#include <string_view>

#include "settings/format/DateTime.h"

// The text of `value` rounded to the nearest second.
std::string FormatIsoDateTime(TDateTime value);
// The value of exactly that form with a real date and time (hours 00-23, minutes and seconds
// 00-59); nothing for any other text.
std::optional<TDateTime> ParseIsoDateTime(std::string_view text);
