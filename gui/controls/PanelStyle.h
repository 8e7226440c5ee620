#pragma once
// Colours shared by the dialogs' standard widgets, so they sit in the skin's
// dark panel instead of the desktop's light defaults.
namespace km730s {

// A dark groove with a cyan bar, the lit colour of the skin.
inline constexpr const char* kPanelProgressStyle =
    "QProgressBar { background: #0b1218; border: 1px solid #2a3642; border-radius: 2px; }"
    "QProgressBar::chunk { background: #13a9b0; }";

}  // namespace km730s
