#pragma once
// The panel's undo and redo history: each user action is one step holding the
// model's editable parts before and after it, and which of them it changed, so
// undo puts back exactly those parts and nothing a later report changed.
// One owner: the UI thread, beside the model.
#include <array>
#include <cstddef>
#include <deque>

#include "eq/EqModel.h"

namespace km730s {

// What an editing step can change: both banks, channel gains and feedback,
// and the window's Bypass switch.
struct EditState {
  std::array<PresetBank, kChannels> banks{};
  std::array<int, kChannels> gain{};
  std::array<int, kChannels> feedback{};
  bool bypassOn = false;
  bool operator==(const EditState&) const = default;
};

EditState CaptureEditState(const EqModel& model, bool bypassOn);

// The parts that differ between two states.
struct ChangedParts {
  struct Channel {
    std::array<bool, kBands> liveBand{};
    bool presets = false;  // presets and reference presets
    bool currentPreset = false;
    bool bypassGains = false;
    bool gain = false;
    bool feedback = false;
    bool AnyBand() const;
    bool AnyBank() const { return AnyBand() || presets || currentPreset || bypassGains; }
  };
  std::array<Channel, kChannels> channels{};
  bool bypassSwitch = false;
  bool Any() const;
};

ChangedParts CompareStates(const EditState& a, const EditState& b);

// Writes the parts `changed` names from `state` into the model (the Bypass
// switch is the window's to set).
void RestoreParts(EqModel& model, const EditState& state, const ChangedParts& changed);

// The user actions that are steps; the window names them in its language.
enum class EditAction {
  kFrequency,
  kGain,
  kQ,
  kType,
  kFader,
  kDrag,
  kSlot,
  kReset,
  kBypassOn,
  kBypassOff,
  kFbk,
  kChannelGain,
  kOpenFile,
  kImport,
  kCompareRecall,
};

// Steps that edit bands, locked while editing is.
bool IsBandStep(EditAction action);

// How a step's undo or redo reaches the receiver: the bands that changed (as
// a band edit), all ten bands of each changed channel (as a slot choice), or
// everything of both channels (as an opened file).
enum class StepSend { kChangedBands, kAllBands, kEverything };
StepSend SendFor(EditAction action);

struct EditStep {
  EditAction action = EditAction::kGain;
  int index = 0;  // band 0..6, slot 0..9, channel 0..1 or compare memory 0..1, by action
  EditState before;
  EditState after;
  ChangedParts changed;
};

class EditHistory {
 public:
  static constexpr std::size_t kDepth = 250;

  // Adds a step (dropping the oldest beyond kDepth) and forgets the redo side.
  // A step that changed nothing is not kept; false then.
  bool Push(EditStep step);

  // The step the next Undo / Redo takes, or null.
  const EditStep* NextUndo() const { return undo_.empty() ? nullptr : &undo_.back(); }
  const EditStep* NextRedo() const { return redo_.empty() ? nullptr : &redo_.back(); }

  // Moves the step to the other side and returns it there (null when empty).
  const EditStep* Undo();
  const EditStep* Redo();

  void Clear();
  std::size_t UndoCount() const { return undo_.size(); }
  std::size_t RedoCount() const { return redo_.size(); }

 private:
  std::deque<EditStep> undo_;
  std::deque<EditStep> redo_;
};

}  // namespace km730s
