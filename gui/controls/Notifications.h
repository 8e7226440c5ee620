#pragma once
// Notification numbers between the controls and their parent window. The
// numbers are part of the contract; in Qt they travel as signals, and the
// "posted" ones are emitted through the event loop after the control's own
// handler has returned.
namespace km730s {

constexpr int UM_VALUE_CHANGED = 0x052C;  // CValueButton, posted: (control id, new value)
constexpr int UM_TYPE_CHANGED = 0x0466;   // CTypeSelector, posted: (notify id, item index)
constexpr int UM_FADER_MOVE = 0x28D1;     // CFader while dragging, posted: (control id, position)
constexpr int UM_FADER_SET = 0x28D2;      // CFader on release and keys, posted: (control id, position)
constexpr int UM_GRAPH_NOTIFY = 0x2980;   // CResponseGraph, synchronous: (band index, 1 dragging / 0 otherwise)

}  // namespace km730s
