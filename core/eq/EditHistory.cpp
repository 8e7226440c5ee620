/*
 * Keeps undo and redo as two stacks of steps, each holding the state before and after an edit.
 * Push records which parts differ, and RestoreParts can write just those parts back into a model.
 * The history never touches the model itself: Undo and Redo only move a step across and return it
 * for the caller to apply.
 */
#include "eq/EditHistory.h"

#include <algorithm>

namespace km730s {

// Copies the values, so later edits to the model do not alter the snapshot. The bypass switch is
// passed in by the caller rather than read from the model.
EditState CaptureEditState(const EqModel& model, bool bypassOn) {
  EditState state;
  state.banks = model.banks;
  for (int c = 0; c < kChannels; ++c) {
    state.gain[c] = model.link.gain[c];
    state.feedback[c] = model.link.feedback[c];
  }
  state.bypassOn = bypassOn;
  return state;
}

bool ChangedParts::Channel::AnyBand() const {
  return std::any_of(liveBand.begin(), liveBand.end(), [](bool b) { return b; });
}

bool ChangedParts::Any() const {
  return bypassSwitch || std::any_of(channels.begin(), channels.end(),
                                     [](const Channel& c) { return c.AnyBank() || c.gain || c.feedback; });
}

ChangedParts CompareStates(const EditState& a, const EditState& b) {
  ChangedParts changed;
  for (int c = 0; c < kChannels; ++c) {
    const PresetBank& x = a.banks[c];
    const PresetBank& y = b.banks[c];
    ChangedParts::Channel& out = changed.channels[c];
    for (int band = 0; band < kBands; ++band) out.liveBand[band] = x.liveBands[band] != y.liveBands[band];
    // These three share one flag and are therefore also restored together, even if only one of
    // them differs.
    out.presets = x.presets != y.presets || x.referencePresets != y.referencePresets || x.tail != y.tail;
    out.currentPreset = x.currentPreset != y.currentPreset;
    out.bypassGains = x.bypassSavedGain != y.bypassSavedGain;
    out.gain = a.gain[c] != b.gain[c];
    out.feedback = a.feedback[c] != b.feedback[c];
  }
  changed.bypassSwitch = a.bypassOn != b.bypassOn;
  return changed;
}

// Parts not marked keep the model's present values, so undoing a change to one band leaves a gain
// that has changed since then alone. The bypass switch is not written here; a caller has to take
// it from state.bypassOn.
void RestoreParts(EqModel& model, const EditState& state, const ChangedParts& changed) {
  for (int c = 0; c < kChannels; ++c) {
    const ChangedParts::Channel& parts = changed.channels[c];
    PresetBank& bank = model.Bank(c);
    const PresetBank& from = state.banks[c];
    for (int band = 0; band < kBands; ++band) {
      if (parts.liveBand[band]) bank.liveBands[band] = from.liveBands[band];
    }
    if (parts.presets) {
      bank.presets = from.presets;
      bank.referencePresets = from.referencePresets;
      bank.tail = from.tail;
    }
    if (parts.currentPreset) bank.currentPreset = from.currentPreset;
    if (parts.bypassGains) bank.bypassSavedGain = from.bypassSavedGain;
    if (parts.gain) model.link.gain[c] = state.gain[c];
    if (parts.feedback) model.link.feedback[c] = state.feedback[c];
  }
}

// Actions not listed count as no band step, among them kSlot and kOpenFile.
bool IsBandStep(EditAction action) {
  switch (action) {
    case EditAction::kFrequency:
    case EditAction::kGain:
    case EditAction::kQ:
    case EditAction::kType:
    case EditAction::kFader:
    case EditAction::kDrag:
    case EditAction::kReset:
    case EditAction::kBypassOn:
    case EditAction::kBypassOff:
    case EditAction::kImport:
    case EditAction::kCompareRecall:
      return true;
    default:
      return false;
  }
}

StepSend SendFor(EditAction action) {
  switch (action) {
    case EditAction::kSlot:
    case EditAction::kReset:
    case EditAction::kBypassOn:
    case EditAction::kBypassOff:
    case EditAction::kImport:
    case EditAction::kCompareRecall:
      return StepSend::kAllBands;
    case EditAction::kOpenFile:
      return StepSend::kEverything;
    // Single-value edits such as kFrequency or kGain end up here, and so does any action added
    // later without a case of its own.
    default:
      return StepSend::kChangedBands;
  }
}

// Works out `changed` itself, replacing whatever the step carried in. Returns false when before
// and after are equal; such a step is not stored and leaves the redo steps intact.
bool EditHistory::Push(EditStep step) {
  step.changed = CompareStates(step.before, step.after);
  if (!step.changed.Any()) return false;
  undo_.push_back(std::move(step));
  while (undo_.size() > kDepth) undo_.pop_front();
  // A new edit starts from a different state than the undone steps did, so they can no longer be
  // replayed.
  redo_.clear();
  return true;
}

// The step moves to the redo stack and stays owned by it. Use the pointer before the next call
// that changes the history, since Push or Clear may destroy the step. Null means there is nothing
// to undo.
const EditStep* EditHistory::Undo() {
  if (undo_.empty()) return nullptr;
  redo_.push_back(std::move(undo_.back()));
  undo_.pop_back();
  return &redo_.back();
}

// The mirror of Undo, with the same limit on the pointer. No trimming to kDepth is needed, because
// the step only returns to the stack it came from.
const EditStep* EditHistory::Redo() {
  if (redo_.empty()) return nullptr;
  undo_.push_back(std::move(redo_.back()));
  redo_.pop_back();
  return &undo_.back();
}

void EditHistory::Clear() {
  undo_.clear();
  redo_.clear();
}

}  // namespace km730s
