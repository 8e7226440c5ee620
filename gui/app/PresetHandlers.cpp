// Preset slots, ClearEQ, Bypass, Reset, FBK and the channel views.
#include "app/CPanelDlg.h"
#include "app/PanelSettings.h"
#include "controls/CFader.h"
#include "controls/CSkinButton.h"
#include "controls/CTipLabel.h"
#include "controls/CTypeSelector.h"
#include "controls/CValueButton.h"
#include "link/CommandSequences.h"
#include "response/CResponseGraph.h"

namespace km730s {

using namespace panel_id;

namespace {
// Slots count from 0, so 0, 1 and 2 can be edited and slot 3 is the first that SetSlotSwitches
// locks.
constexpr int kEditableSlots = 3;  // Tarnovel, Favorite1, Favorite2
}

void CPanelDlg::SendAllBands() { Send(AllBandsSequence(model_)); }

// Brings the window to a slot but neither calls Send nor sets shownPreset_; that is left to the
// callers. The indicators work as a radio group: all are released, then the slot's own is checked.
void CPanelDlg::ApplyPreset(int slot) {
  if (!IsSlot(slot)) return;
  for (BandColumn& column : columns_) column.indicator->SetCheck(0);
  LoadPresetBands(model_, slot);
  for (int b = 0; b < kEditableBands; ++b) SetBandControls(b);
  columns_[slot].indicator->SetCheck(1);
  Recompute(slot);
  SetGraphPointsFromModel();
  graph_->RefreshPoints();
}

// In an editable slot the ClearEQ button decides whether editing is open. Other slots release it
// as well as disabling it, so going from slot 1 to slot 5 and back leaves slot 1 locked until
// ClearEQ is pressed again.
void CPanelDlg::SetSlotSwitches(int slot) {
  bypass_->SetCheck(0);
  if (slot < kEditableSlots) {
    clearEq_->setEnabled(true);
    SetEditingEnabled(clearEq_->GetCheck() != 0);
  } else {
    clearEq_->setEnabled(false);
    clearEq_->SetCheck(0);
    SetEditingEnabled(false);
  }
}

// The quiet counterpart of SelectPreset: no edit step and no bands sent. It serves a change of
// channel view and a refresh from the model, where the user has not picked a slot.
void CPanelDlg::ShowPreset(int slot) {
  if (!IsSlot(slot)) return;
  shownPreset_ = slot;
  SetCurrentPreset(model_, slot);
  ApplyPreset(slot);
  SetSlotSwitches(slot);
}

void CPanelDlg::SelectPreset(int slot) {
  if (!IsSlot(slot)) return;
  // The step opens before the first change to the model and closes after the send, so it encloses
  // the whole change.
  BeginStep(EditAction::kSlot, slot);
  shownPreset_ = slot;
  SetCurrentPreset(model_, slot);
  ApplyPreset(slot);
  SetSlotSwitches(slot);  // Bypass is released, its saved gains kept
  // The sequence is built from model_, so it must follow ApplyPreset, which loads the new slot's
  // bands.
  SendAllBands();
  EndStep();
}

void CPanelDlg::ResetPreset() {
  const int slot = shownPreset_;
  BeginStep(EditAction::kReset, slot);
  ResetPresetBands(model_, slot);
  SendAllBands();
  Recompute(slot);
  SetGraphPointsFromModel();
  graph_->RefreshPoints();
  ApplyPreset(slot);
  EndStep();
}

void CPanelDlg::ToggleBypass() {
  const int slot = shownPreset_;
  // The button still shows the state before the press, because the handler changes it itself
  // below. Checked therefore means that this press turns bypass off.
  BeginStep(bypass_->GetCheck() != 0 ? EditAction::kBypassOff : EditAction::kBypassOn, slot);
  // The button takes the state that ToggleBypassGains returns, so it agrees with what was done to
  // the model.
  bypass_->SetCheck(ToggleBypassGains(model_, slot, bypass_->GetCheck() != 0) ? 1 : 0);
  Recompute(slot);
  SetGraphPointsFromModel();
  graph_->RefreshPoints();
  ApplyPreset(slot);
  SendAllBands();
  EndStep();
}

// No band is cleared here: the button just unlocks or locks editing, so nothing is sent and no
// step is opened.
void CPanelDlg::ToggleClearEq() {
  const bool unlock = clearEq_->GetCheck() == 0;
  clearEq_->SetCheck(unlock ? 1 : 0);
  SetEditingEnabled(unlock);
}

void CPanelDlg::ToggleFbk() {
  const bool on = fbk_->GetCheck() == 0;
  BeginStep(EditAction::kFbk, 0);
  // The model changes first, since FeedbackSequence builds its commands from it.
  SetFeedback(model_, on);
  fbk_->SetCheck(on ? 1 : 0);
  Send(FeedbackSequence(model_));
  EndStep();
}

// Locks the band controls, Bypass, Reset and the graph together. ClearEQ is left out, because in
// an editable slot it is the way to unlock them again.
void CPanelDlg::SetEditingEnabled(bool enabled) {
  for (int b = 0; b < kEditableBands; ++b) {
    const BandColumn& column = columns_[b];
    for (QWidget* w :
         {static_cast<QWidget*>(column.freq), static_cast<QWidget*>(column.gain), static_cast<QWidget*>(column.q),
          static_cast<QWidget*>(column.type), static_cast<QWidget*>(column.fader)}) {
      w->setEnabled(enabled);
    }
  }
  bypass_->setEnabled(enabled);
  reset_->setEnabled(enabled);
  graph_->SetLocked(!enabled);
  graph_->update();
  UpdateEditActions();  // undo of band steps is locked with them
}

void CPanelDlg::SelectChannel(int selection) {
  if (selection < kSelectA || selection > kSelectLinked) return;
  // SelectChannelView neither stores the selection in the model nor writes it to the profile, so
  // both happen here.
  model_.channelSelection = selection;
  SelectChannelView(selection, true);
  settings_.WriteChannelSelection(selection);
}

void CPanelDlg::SetChannelControlsFromModel() {
  for (int c = 0; c < kChannels; ++c) {
    channelFaders_[c]->SetPos(model_.link.gain[c]);
    gainLabels_[c]->SetText(QString::fromStdString(ChannelGainLabel(model_.link.gain[c])));
  }
  // Both channels have a fader and a label, but there is one FBK button, which gives the state of
  // the shown channel.
  fbk_->SetCheck(model_.link.feedback[model_.ShownChannel()] ? 1 : 0);
}

void CPanelDlg::SelectChannelView(int selection, bool send) {
  if (selection < kSelectA || selection > kSelectLinked) return;
  const bool sending = send && IsConnected();
  if (selection == kSelectLinked) {
    // Runs before the sequence is built, so that it goes out with B already equal to A. The copy
    // is made offline too, so B's own settings in the model are replaced even when nothing is
    // sent.
    CopyChannelAToB(model_);
    if (sending) Send(LinkingSequence(model_));
  } else if (sending) {
    Send(ViewFeedbackSequence(model_));
  }
  // Selections count from 1 and buttons from 0: selection 2 checks channelButtons_[1] and releases
  // the other two.
  for (int n = 0; n < 3; ++n) channelButtons_[n]->SetCheck(n + 1 == selection ? 1 : 0);
  LayoutChannelStrips(selection);
  // Each channel's bank has its own current slot, so a change of view may change the slot as well.
  // ShowPreset also sets shownPreset_, which Recompute uses below.
  ShowPreset(model_.Bank(model_.ShownChannel()).currentPreset);
  SetChannelControlsFromModel();
  Recompute(shownPreset_);
  graph_->RefreshPoints();
  graph_->SelectPoint(selectedGraphPoint_);
  client_->update();
}

}  // namespace km730s
