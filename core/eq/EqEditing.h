#pragma once
// The model halves of the main window's editing paths: what a band control,
// a graph drag, a slot choice, Reset, Bypass, FBK, the channel views and an
// opened file do to the equalizer model. The window calls these, then
// refreshes its controls and, while connected, sends what changed.
#include <array>
#include <string>

#include "eq/EqModel.h"
#include "response/FilterMath.h"

namespace km730s {

enum class BandField { kFrequency, kGain, kQ, kType };

// Graph points as the main graph holds them (dB, Hz), bands 1 to 7.
struct GraphPoints {
  std::array<double, kEditableBands> gain{};
  std::array<double, kEditableBands> freq{};
};

// Valid slot / band / channel indexes; the editing operations ignore others.
inline bool IsSlot(int slot) { return slot >= 0 && slot < kSlots; }
inline bool IsEditableBand(int band) { return band >= 0 && band < kEditableBands; }

// Writes one field of band `band` into liveBands and presets[shownPreset] of
// every addressed channel. Band 0..6 only.
void EditBandField(EqModel& model, int shownPreset, int band, BandField field, int value);

// The graph's points after a drag: frequencies below 20 Hz are raised to 20 in
// `points` (the graph takes them back), then all seven points are read into
// the addressed channels' live bands, truncated toward zero.
void ReadBackGraphPoints(EqModel& model, GraphPoints& points);

// The graph points of the shown channel's live bands.
GraphPoints PointsFromLiveBands(const EqModel& model);

// The shown channel's live band, which the controls display.
inline const BandParams& ShownBand(const EqModel& model, int band) {
  return model.Bank(model.ShownChannel()).liveBands[band];
}

// Recompute's model part: commit the live bands into `slot`, then the summed
// curve of the shown channel.
Curve CommitAndCompute(EqModel& model, int slot);

// currentPreset := slot in the addressed bank(s).
void SetCurrentPreset(EqModel& model, int slot);

// ApplyPreset's loading: bands 1 to 7 of `slot` into the live bands of the
// addressed channel(s); linked, A's slot goes to both and B takes A's FBK.
void LoadPresetBands(EqModel& model, int slot);

// Reset: bands 1 to 7 of the reference slot into the live bands and the slot
// (linked: A's reference into both channels).
void ResetPresetBands(EqModel& model, int slot);

// Bypass on (save the gains of bands 1 to 7, set 0 dB) or off (restore them),
// per addressed channel, into the live bands and `slot`. Returns the new state.
bool ToggleBypassGains(EqModel& model, int slot, bool bypassOn);

// Entering the linked view: bank B := bank A byte for byte, and B's per-channel
// link settings := A's.
void CopyChannelAToB(EqModel& model);

// FBK: the addressed channel(s)' feedback flag := on.
void SetFeedback(EqModel& model, bool on);

// Channel gain fader: attenuation 0..30 of a channel.
void SetChannelGain(EqModel& model, int channel, int position);

// "Gain %d dB" with the attenuation negated.
std::string ChannelGainLabel(int gain);

// The slot to show after opening a file: B's reported preset for selection 2,
// A's otherwise, clamped to a slot.
int SlotToShowAfterOpen(const EqModel& model);

// After a file's image is laid over the model, as the panel opens it: the
// reported preset of the shown channel becomes the current one and its bands
// the live bands (and the slot's). Returns that slot.
int ApplyOpenedFile(EqModel& model);

// The view to start with: the stored text's leading decimal value, 1 when it is
// empty or outside 1..3.
int ChannelSelectionFromText(const std::string& text);

}  // namespace km730s
