/*
 * Converts text to UTF-8, reading it as Windows-1252 when it is not valid UTF-8, then replaces
 * each C0 control, DEL and two-byte C1 control with one '?'.
 */
#include "cli/TerminalText.h"

#include "platform/TextCodec.h"

std::string TerminalSafeText(std::string_view text) {
  const std::string utf8 = IsValidUtf8(text) ? std::string(text) : Windows1252ToUtf8(text);
  std::string safe;
  safe.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte < 0x20 || byte == 0x7F) {
      safe += '?';
    } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      safe += '?';  // U+0080..U+009F, two bytes in UTF-8
      // Skips the second byte, so one C1 character becomes a single '?'.
      ++i;
    } else {
      safe += utf8[i];
    }
  }
  return safe;
}
