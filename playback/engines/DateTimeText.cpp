/*
 * Converts between TDateTime, counted in days from kDayZero with the fraction as the time of day,
 * and ISO text, using std::chrono calendar types.
 */
#include "playback/engines/DateTimeText.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

using namespace std::chrono;

constexpr int kSecondsPerDay = 86400;
constexpr sys_days kDayZero = sys_days{year{1899} / December / 30};

// The number of `digits` digits at `at` in text, or -1.
int Digits(std::string_view text, size_t at, size_t digits) {
  int value = 0;
  for (size_t i = at; i < at + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::string FormatIsoDateTime(TDateTime value) {
  // Rounding to whole seconds before splitting lets 23:59:59.6 carry into the next day instead of
  // printing second 60.
  const long long totalSeconds = std::llround(value * kSecondsPerDay);
  long long days = totalSeconds / kSecondsPerDay;
  long long seconds = totalSeconds % kSecondsPerDay;
  // Integer division truncates toward zero. For example, -0.25 day is -21600 s, which gives days 0
  // and seconds -21600; after the step this is days -1 and seconds 64800, that is
  // 1899-12-29T18:00:00.
  if (seconds < 0) {
    seconds += kSecondsPerDay;
    --days;
  }
  const year_month_day date{kDayZero + std::chrono::days{days}};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02lld:%02lld:%02lld", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()), seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

std::optional<TDateTime> ParseIsoDateTime(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
  const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
  // Four digits already cap the year at 9999, and date.ok() checks month and day. The tests on mo
  // and d only catch a non-digit (-1).
  if (y < 1900 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  // For example, 1900-01-01T12:00:00 is 2 days after kDayZero plus 43200 / 86400, giving 2.5.
  const double days = static_cast<double>((sys_days{date} - kDayZero).count());
  return days + static_cast<double>(h * 3600 + mi * 60 + s) / kSecondsPerDay;
}
