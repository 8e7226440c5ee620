/*
 * Applies the window's edits to the model's banks, choosing channel A, B or both from the current
 * selection. A band field edit writes the live band and the slot together, while a graph drag
 * reaches only the live bands until CommitLiveBands carries them into a slot. Loading a preset
 * runs the other way, from slot to live bands, and Reset fills both from the reference. An invalid
 * slot leaves the bands as they were.
 */
#include "eq/EqEditing.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace km730s {

namespace {

// Narrows without a range check, so the caller must pass a value that fits the field: signed 16
// bits, or unsigned 8 bits for the type.
void SetField(BandParams& band, BandField field, int value) {
  switch (field) {
    case BandField::kFrequency:
      band.frequency = static_cast<int16_t>(value);
      break;
    case BandField::kGain:
      band.gainStep = static_cast<int16_t>(value);
      break;
    case BandField::kQ:
      band.qStep = static_cast<int16_t>(value);
      break;
    case BandField::kType:
      band.filterType = static_cast<uint8_t>(value);
      break;
  }
}

// Calls f for A before B. A selection outside 1..3 addresses neither channel, so the edit then
// does nothing.
template <typename F>
void ForAddressed(EqModel& model, F&& f) {
  for (int c = 0; c < kChannels; ++c) {
    if (model.Addresses(c)) f(model.Bank(c), c);
  }
}

}  // namespace

void EditBandField(EqModel& model, int shownPreset, int band, BandField field, int value) {
  if (!IsSlot(shownPreset) || !IsEditableBand(band)) return;
  ForAddressed(model, [&](PresetBank& bank, int) {
    SetField(bank.liveBands[band], field, value);
    SetField(bank.Preset(shownPreset, band), field, value);
  });
}

void ReadBackGraphPoints(EqModel& model, GraphPoints& points) {
  for (double& f : points.freq) {
    if (f < 20.0) f = 20.0;
  }
  // The offset is added before truncating, so a step is always the lower one in dB: 2.5 dB gives
  // 17.5 and step 17 (+2 dB), while -2.5 dB gives 12.5 and step 12 (-3 dB).
  ForAddressed(model, [&](PresetBank& bank, int) {
    for (int i = 0; i < kEditableBands; ++i) {
      // The graph keeps its points inside its axes; the casts truncate toward zero.
      bank.liveBands[i].gainStep = static_cast<int16_t>(std::trunc(points.gain[i] + 15.0));
      bank.liveBands[i].frequency = static_cast<int16_t>(std::trunc(points.freq[i]));
    }
  });
}

GraphPoints PointsFromLiveBands(const EqModel& model) {
  GraphPoints points;
  for (int b = 0; b < kEditableBands; ++b) {
    const BandParams& band = ShownBand(model, b);
    points.gain[b] = band.gainStep - 15.0;
    points.freq[b] = band.frequency;
  }
  return points;
}

// The curve is computed from the live bands, not the slot, so an invalid slot skips the commit but
// still yields a curve.
Curve CommitAndCompute(EqModel& model, int slot) {
  model.CommitLiveBands(slot);
  return SummedResponse(model.Bank(model.ShownChannel()).liveBands.data());
}

void SetCurrentPreset(EqModel& model, int slot) {
  if (!IsSlot(slot)) return;
  ForAddressed(model, [&](PresetBank& bank, int) { bank.currentPreset = slot; });
}

// CopyBandValues takes the destination first. Linked, B's own slot is neither read nor written
// here; it catches up at the next CommitLiveBands.
void LoadPresetBands(EqModel& model, int slot) {
  if (!IsSlot(slot)) return;
  PresetBank& a = model.Bank(0);
  PresetBank& b = model.Bank(1);
  for (int band = 0; band < kEditableBands; ++band) {
    switch (model.channelSelection) {
      case kSelectA:
        CopyBandValues(a.liveBands[band], a.Preset(slot, band));
        break;
      case kSelectB:
        CopyBandValues(b.liveBands[band], b.Preset(slot, band));
        break;
      case kSelectLinked:
        CopyBandValues(a.liveBands[band], a.Preset(slot, band));
        CopyBandValues(b.liveBands[band], a.Preset(slot, band));
        break;
      default:
        break;
    }
  }
  if (model.channelSelection == kSelectLinked) model.link.feedback[1] = model.link.feedback[0];
}

void ResetPresetBands(EqModel& model, int slot) {
  if (!IsSlot(slot)) return;
  // Linked, both channels take A's reference.
  const PresetBank source = model.Bank(0);
  ForAddressed(model, [&](PresetBank& bank, int c) {
    // Unlinked, a channel resets from its own reference, so A and B may end up different.
    const PresetBank& from = model.channelSelection == kSelectLinked ? source : model.Bank(c);
    for (int band = 0; band < kEditableBands; ++band) {
      BandParams ref = from.Reference(slot, band);
      CopyBandValues(bank.Preset(slot, band), ref);
      CopyBandValues(bank.liveBands[band], ref);
    }
  });
}

// bypassOn is the state before the call and must be the true one. From false, a gain step of 21 is
// saved and the live band goes to 15 (0 dB); from true, 21 comes back and the save is cleared.
// Passing false twice would save the flat 15 over the real gain.
bool ToggleBypassGains(EqModel& model, int slot, bool bypassOn) {
  if (!IsSlot(slot)) return bypassOn;
  ForAddressed(model, [&](PresetBank& bank, int) {
    for (int band = 0; band < kEditableBands; ++band) {
      BandParams& live = bank.liveBands[band];
      if (bypassOn) {
        live.gainStep = static_cast<int16_t>(bank.bypassSavedGain[band]);
        bank.bypassSavedGain[band] = 0;
      } else {
        bank.bypassSavedGain[band] = live.gainStep;
        live.gainStep = 15;
      }
      // The slot follows the live band, so once bypass is switched on the edited gains remain only
      // in bypassSavedGain.
      CopyBandValues(bank.Preset(slot, band), live);
    }
  });
  return !bypassOn;
}

void CopyChannelAToB(EqModel& model) {
  LinkState& link = model.link;
  link.feedback[1] = link.feedback[0];
  link.level[1] = link.level[0];
  link.echoValue[1] = link.echoValue[0];
  link.gain[1] = link.gain[0];
  link.reportedPreset[1] = link.reportedPreset[0];
  model.Bank(1) = model.Bank(0);
}

void SetFeedback(EqModel& model, bool on) {
  ForAddressed(model, [&](PresetBank&, int c) { model.link.feedback[c] = on ? 1 : 0; });
}

// Unlike SetFeedback this ignores the selection: when linked, the caller has to set each channel
// itself. The position is stored as given.
void SetChannelGain(EqModel& model, int channel, int position) {
  if (channel < 0 || channel >= kChannels) return;
  model.link.gain[channel] = position;
}

std::string ChannelGainLabel(int gain) {
  char text[32];
  // Widened first: a stored INT32_MIN has no negation in int.
  std::snprintf(text, sizeof text, "Gain %lld dB", -static_cast<long long>(gain));
  return text;
}

int SlotToShowAfterOpen(const EqModel& model) {
  int slot = model.link.reportedPreset[model.channelSelection == kSelectB ? 1 : 0];
  return IsSlot(slot) ? slot : 0;
}

// The order matters: the load fills the live bands from the slot, then the commit writes them
// back. When linked, this is what brings A's slot into B's.
int ApplyOpenedFile(EqModel& model) {
  const int slot = SlotToShowAfterOpen(model);
  SetCurrentPreset(model, slot);
  LoadPresetBands(model, slot);
  model.CommitLiveBands(slot);
  return slot;
}

// Text without a leading number reads as 0 and so gives A. The range is checked on the long,
// before it is narrowed to int.
int ChannelSelectionFromText(const std::string& text) {
  if (text.empty()) return kSelectA;
  long value = std::strtol(text.c_str(), nullptr, 10);
  return value >= kSelectA && value <= kSelectLinked ? static_cast<int>(value) : kSelectA;
}

}  // namespace km730s
