// Undo and redo, the compare memories, equalizer import and export and the
// per-band curves. Every change goes out through the same send paths an edit
// uses, so the receiver ends in the state shown.
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "app/CPanelDlg.h"
#include "app/EditTexts.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
#include "link/CommandSequences.h"
#include "link/StepSequences.h"
#include "response/CResponseGraph.h"

namespace km730s {

namespace {

// 1048576 bytes. The size is checked before the file is read, so a large file picked by mistake is
// never loaded.
constexpr qint64 kMaxEqFileBytes = 1 << 20;  // a filter text is a few hundred bytes

// Returns a copy, so a stored memory does not follow later edits of the live bands.
SevenBands LiveSeven(const PresetBank& bank) {
  SevenBands bands{};
  for (int b = 0; b < kEditableBands; ++b) bands[b] = bank.liveBands[b];
  return bands;
}

// Two bands count as equal when these four fields agree; nothing else in the band is looked at.
bool SameValues(const BandParams& a, const BandParams& b) {
  return a.frequency == b.frequency && a.gainStep == b.gainStep && a.qStep == b.qStep && a.filterType == b.filterType;
}

}  // namespace

// Call this before the model changes, since it captures the state to return to. Repeated calls
// with the same action and index join the open step and keep its first "before": three gain
// changes on band 2 in a row are undone together. A different action or index closes the open step
// and starts a new one.
void CPanelDlg::BeginStep(EditAction action, int index) {
  if (openStep_ && openStep_->action == action && openStep_->index == index) return;
  if (openStep_) EndStep();
  EditStep step;
  step.action = action;
  step.index = index;
  step.before = CaptureEditState(model_, bypass_->GetCheck() != 0);
  openStep_ = std::move(step);
}

// Captures the state after the edit and hands the step to the history. Does nothing when no step
// is open, so callers need not check.
void CPanelDlg::EndStep() {
  if (!openStep_) return;
  EditStep step = std::move(*openStep_);
  // Moving out of an optional leaves it engaged, so it is reset explicitly; otherwise the next
  // BeginStep could join an emptied step.
  openStep_.reset();
  step.after = CaptureEditState(model_, bypass_->GetCheck() != 0);
  history_.Push(std::move(step));
  UpdateEditActions();
}

// An open step is dropped without being pushed, because its "before" belongs to the state being
// forgotten.
void CPanelDlg::ForgetHistory() {
  openStep_.reset();
  history_.Clear();
  UpdateEditActions();
}

// Only the next step is looked at. While the graph is locked a band step at the top therefore also
// holds back the older steps beneath it; it is not skipped.
bool CPanelDlg::CanUndo() const {
  const EditStep* step = history_.NextUndo();
  return step && !(IsBandStep(step->action) && graph_->IsLocked());
}

bool CPanelDlg::CanRedo() const {
  const EditStep* step = history_.NextRedo();
  return step && !(IsBandStep(step->action) && graph_->IsLocked());
}

void CPanelDlg::Undo() {
  // An edit still in progress becomes a complete step first, so it is the one that gets undone.
  EndStep();
  if (!CanUndo()) return;
  const EditStep step = *history_.Undo();  // a copy: nothing the step does may touch the history under it
  ApplyStep(step, true);
}

void CPanelDlg::Redo() {
  EndStep();
  if (!CanRedo()) return;
  const EditStep step = *history_.Redo();
  ApplyStep(step, false);
}

// Restores only the parts the step changed, shows them, then sends the difference between the
// states before and after. Parts the step did not touch keep their present values.
void CPanelDlg::ApplyStep(const EditStep& step, bool undo) {
  const EditState& target = undo ? step.before : step.after;
  // A step that did not touch bypass keeps the switch as it is now, not as it was when the step
  // was recorded.
  const bool bypassOn = step.changed.bypassSwitch ? target.bypassOn : bypass_->GetCheck() != 0;
  // Has to be captured before RestoreParts writes to the model, or the comparison below would find
  // nothing to send.
  const EditState was = CaptureEditState(model_, bypass_->GetCheck() != 0);
  RestoreParts(model_, target, step.changed);
  ShowRestoredState(bypassOn);
  // What goes out is what changed on screen, the commit of the linked view included.
  const EditState now = CaptureEditState(model_, bypassOn);
  Send(StepSequence(model_, CompareStates(was, now), SendFor(step.action)));
  UpdateEditActions();
}

// Brings the controls and the graph in line with the model after values were replaced in bulk.
// Sending is left to the callers, which do it afterwards.
void CPanelDlg::ShowRestoredState(bool bypassOn) {
  const int current = model_.Bank(model_.ShownChannel()).currentPreset;
  // A current preset that is not one of the slots is shown as slot 0.
  const int slot = IsSlot(current) ? current : 0;
  // Compared before shownPreset_ is overwritten; the slot switches are set again only when the
  // slot really moved.
  const bool slotChanged = slot != shownPreset_;
  shownPreset_ = slot;
  for (int k = 0; k < kSlots; ++k) columns_[k].indicator->SetCheck(k == slot ? 1 : 0);
  for (int b = 0; b < kEditableBands; ++b) SetBandControls(b);
  if (slotChanged) SetSlotSwitches(slot);
  bypass_->SetCheck(bypassOn ? 1 : 0);
  SetChannelControlsFromModel();
  Recompute(slot);
  SetGraphPointsFromModel();
  graph_->RefreshPoints();
}

bool CPanelDlg::HasCompare(int memory) const {
  // The range test stands first so that an index outside 0 and 1 never reaches the array.
  return memory >= 0 && memory < 2 && compare_[model_.ShownChannel()][memory].has_value();
}

// Each channel has its own two memories, and storing overwrites what the memory held. It changes
// no band, so it opens no undo step.
void CPanelDlg::StoreCompare(int memory) {
  if (memory < 0 || memory >= 2) return;
  const int channel = model_.ShownChannel();
  compare_[channel][memory] = LiveSeven(model_.Bank(channel));
  UpdateEditActions();
}

// Returns the first memory whose seven bands equal the live ones, or -1. If both memories hold the
// same values the answer is 0, even after a recall of the second. An empty memory never matches.
int CPanelDlg::MatchingCompare() const {
  const PresetBank& bank = model_.Bank(model_.ShownChannel());
  for (int m = 0; m < 2; ++m) {
    const auto& stored = compare_[model_.ShownChannel()][m];
    if (!stored) continue;
    bool same = true;
    for (int b = 0; b < kEditableBands; ++b) same = same && SameValues((*stored)[b], bank.liveBands[b]);
    if (same) return m;
  }
  return -1;
}

void CPanelDlg::RecallCompare(int memory) {
  if (!HasCompare(memory) || graph_->IsLocked()) {
    // A click has already flipped the checkable compare button, so a refused recall must set its
    // mark back.
    UpdateEditActions();
    return;
  }
  const SevenBands bands = *compare_[model_.ShownChannel()][memory];
  BeginStep(EditAction::kCompareRecall, memory);
  for (int c = 0; c < kChannels; ++c) {
    // The values come from the shown channel's memory but go to each channel the model addresses,
    // so one recall can write both.
    if (!model_.Addresses(c)) continue;
    for (int b = 0; b < kEditableBands; ++b) CopyBandValues(model_.Bank(c).liveBands[b], bands[b]);
  }
  ShowRestoredState(bypass_->GetCheck() != 0);
  SendAllBands();
  // Closed at once, so that two recalls in a row are two undo steps.
  EndStep();
}

// Nothing in the model changes until the whole text has parsed. A cancelled, unreadable or faulty
// file leaves the bands, the receiver and the undo history as they were.
void CPanelDlg::OnImportEq() {
  if (graph_->IsLocked() || !hooks_.eqFileName) return;
  const QString path = hooks_.eqFileName(this, false, EqDialogTitle(false, language_), EqFileFilters(language_));
  if (path.isEmpty()) return;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxEqFileBytes) {
    hooks_.message(this, EqDialogTitle(false, language_), EqFileErrorText(path, false, language_));
    return;
  }
  const QByteArray bytes = file.readAll();
  const EqImport import = ParseEqText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                                      LiveSeven(model_.Bank(model_.ShownChannel())));
  if (!import.ok) {
    hooks_.message(this, EqDialogTitle(false, language_), ImportErrorText(import, language_));
    return;
  }
  BeginStep(EditAction::kImport, 0);
  for (int c = 0; c < kChannels; ++c) {
    if (!model_.Addresses(c)) continue;
    for (int b = 0; b < kEditableBands; ++b) CopyBandValues(model_.Bank(c).liveBands[b], import.bands[b]);
  }
  ShowRestoredState(bypass_->GetCheck() != 0);
  SendAllBands();
  EndStep();
  // Shown last because the message box blocks: by then the values are sent and the undo step is
  // closed.
  if (!import.notes.empty()) hooks_.message(this, EqDialogTitle(false, language_), ImportNotesText(import, language_));
}

// Only reads the model, so it works while the graph is locked, unlike the import.
void CPanelDlg::OnExportEq() {
  if (!hooks_.eqFileName) return;
  const QString path = hooks_.eqFileName(this, true, EqDialogTitle(true, language_), EqFileFilters(language_));
  if (path.isEmpty()) return;
  // The format follows the name's suffix, not the filter picked in the dialog: "hall.JSON" is
  // written as JSON, "hall.txt" and a bare "hall" as filter text.
  const bool json = QFileInfo(path).suffix().compare(QLatin1String("json"), Qt::CaseInsensitive) == 0;
  const int channel = model_.ShownChannel();
  const std::string text =
      WriteEqText(LiveSeven(model_.Bank(channel)), channel, json ? EqFormat::kJson : EqFormat::kFilters);
  // Written beside and renamed over, so a failed export leaves the old file whole.
  QSaveFile file(path);
  // The order matters: a short write stops before commit, and a QSaveFile that is not committed
  // discards its temporary file.
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.commit()) {
    hooks_.message(this, EqDialogTitle(true, language_), EqFileErrorText(path, true, language_));
  }
}

// The menu item and the graph must agree whichever is changed first. When the item differs,
// setChecked calls this method again; that inner call updates the graph and the setting, and the
// outer one then finds the graph already right and returns.
void CPanelDlg::SetBandCurvesShown(bool shown) {
  QAction* action = MenuAction(kMenuBandCurves);
  if (action && action->isChecked() != shown) action->setChecked(shown);  // comes back here through toggled
  if (graph_->BandCurvesShown() == shown) return;
  graph_->SetBandCurvesShown(shown);
  settings_.WriteBandCurves(shown);
  if (shown) ShowBandCurves();
}

// Computes nothing while the curves are hidden, so switching them on has to call this to fill
// them.
void CPanelDlg::ShowBandCurves() {
  if (!graph_->BandCurvesShown()) return;
  CResponseGraph::BandCurves curves;
  const PresetBank& bank = model_.Bank(model_.ShownChannel());
  for (int b = 0; b < kEditableBands; ++b) BandResponse(bank.liveBands[b], curves[b]);
  graph_->SetBandCurves(curves);
  graph_->update();
}

}  // namespace km730s
