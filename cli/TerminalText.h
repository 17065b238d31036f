// Text from elsewhere (a server's stream titles and status lines) made safe to print on a
// terminal, where control characters would move the cursor, change colours or worse.
#pragma once

#include <string>
#include <string_view>

// `text` as UTF-8 (ill-formed bytes read as Windows-1252) with every C0 control (tab and line
// ends included), DEL and C1 control (U+0080..U+009F) replaced by '?'. Any thread.
std::string TerminalSafeText(std::string_view text);
