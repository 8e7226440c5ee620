#pragma once
// Text from the network or a file made safe to write to a terminal.
#include <string>
#include <string_view>

namespace km730s {

// Printable UTF-8 passes through; control characters (C0, DEL, C1) and bytes
// that are not UTF-8 are shown as \xNN (a C1 control as \u0080..\u009f), so a
// receiver's name or model can never move the cursor or retitle the window.
std::string TerminalText(std::string_view text);

}  // namespace km730s
