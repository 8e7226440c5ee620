// What the band controls, the graph and the channel gain faders do.
#include "app/CPanelDlg.h"
#include "controls/CFader.h"
#include "controls/CTipLabel.h"
#include "controls/CTypeSelector.h"
#include "controls/CValueButton.h"
#include "link/CommandSequences.h"
#include "response/CResponseGraph.h"

namespace km730s {

using namespace panel_id;

namespace {

// The value buttons of a band column by their offset from the column's first id.
constexpr struct {
  // The offset is compared with an id's remainder modulo kColumnStep: 0 is gain, 1 frequency, 2 Q.
  int offset;
  BandField field;
  EditAction action;
  bool movesFader;
  // False for Q, because a graph point holds only a gain and a frequency.
  bool movesPoint;
} kValueRoles[] = {
    {kGainButton - kGainButton, BandField::kGain, EditAction::kGain, true, true},
    {kFreqButton - kGainButton, BandField::kFrequency, EditAction::kFrequency, false, true},
    {kQButton - kGainButton, BandField::kQ, EditAction::kQ, false, false},
};

}  // namespace

// Commits the slot in the model and feeds the resulting curve to the graph, so edits have to be in
// the model before this runs.
void CPanelDlg::Recompute(int slot) {
  shownCurve_ = CommitAndCompute(model_, slot);
  const Curve& curve = shownCurve_;
  graph_->SetYMax(15.0);
  graph_->SetYMin(-15.0);
  for (std::size_t i = 0; i < kGridSize; ++i) {
    graph_->SetSeriesValue(1, static_cast<int>(i), curve[i]);
    graph_->SetXValue(static_cast<int>(i), FrequencyGrid[i]);
  }
  ShowBandCurves();
  graph_->update();
  ScheduleDescriptions();
}

// The sequence is built from the model, so the edit must already be stored there.
void CPanelDlg::SendBand(int band) { Send(BandEditSequence(model_, band)); }

// Writes only the graph's point arrays; the edit handlers call RefreshPoints afterwards.
void CPanelDlg::SetGraphPointFromModel(int band) {
  const GraphPoints points = PointsFromLiveBands(model_);
  graph_->pointGain()[band] = points.gain[band];
  graph_->pointFreq()[band] = points.freq[band];
}

// Takes one set of points for all bands, since the single-band version works out the whole set on
// each call.
void CPanelDlg::SetGraphPointsFromModel() {
  const GraphPoints points = PointsFromLiveBands(model_);
  for (int b = 0; b < kEditableBands; ++b) {
    graph_->pointGain()[b] = points.gain[b];
    graph_->pointFreq()[b] = points.freq[b];
  }
}

void CPanelDlg::SetBandControls(int band) {
  const BandParams& shown = ShownBand(model_, band);
  BandColumn& column = columns_[band];
  // Only what differs is set, so unchanged controls do not repaint.
  if (column.freq->GetValue() != shown.frequency) column.freq->SetValue(shown.frequency);
  if (column.gain->GetValue() != shown.gainStep) column.gain->SetValue(shown.gainStep);
  if (column.q->GetValue() != shown.qStep) column.q->SetValue(shown.qStep);
  if (column.type->GetCurSel() != shown.filterType) column.type->SetCurSel(shown.filterType);
  // The fader counts down from the top, so gain step 12 sits at position 18.
  if (column.fader->GetPos() != 30 - shown.gainStep) column.fader->SetPos(30 - shown.gainStep);
}

// Splits the id into band and role: 1015 gives offset 13, which is band 2 with remainder 1, its
// frequency button.
void CPanelDlg::OnValueChanged(int id) {
  const int offset = id - kGainButton;
  // Integer division truncates toward zero, so without this id 1001 would give -1 / 6 = 0 and pass
  // for band 0.
  if (offset < 0) return;
  const int band = offset / kColumnStep;
  if (!IsEditableBand(band)) return;
  for (const auto& role : kValueRoles) {
    if (offset % kColumnStep != role.offset) continue;
    const int value = ControlAs<CValueButton>(id)->GetValue();
    BeginStep(role.action, band);
    EditBandField(model_, shownPreset_, band, role.field, value);
    if (role.movesFader) columns_[band].fader->SetPos(30 - value);
    if (role.movesPoint) SetGraphPointFromModel(band);
    Recompute(shownPreset_);
    if (role.movesPoint) graph_->RefreshPoints();
    SendBand(band);
    EndStep();
    return;
  }
}

// Type selectors report consecutive ids, one per band, so no division by the column step is
// needed: 1063 is band 2.
void CPanelDlg::OnTypeChanged(int notifyId) {
  const int band = notifyId - kTypeNotify;
  if (!IsEditableBand(band)) return;
  BeginStep(EditAction::kType, band);
  EditBandField(model_, shownPreset_, band, BandField::kType, columns_[band].type->GetCurSel());
  Recompute(shownPreset_);
  SendBand(band);
  EndStep();
}

void CPanelDlg::OnFaderMove(int id) {
  // The channel faders must be tested first, because their ids also fit the band pattern: 1048 -
  // 1006 = 42 would read as band 7 and 1054 as band 8.
  if (id == kChannelFaderA || id == kChannelFaderB) {
    OnChannelFader(id == kChannelFaderA ? 0 : 1, false);
    return;
  }
  const int offset = id - kFader;
  if (offset >= 0 && offset % kColumnStep == 0 && IsEditableBand(offset / kColumnStep)) {
    OnBandFader(offset / kColumnStep, false);
  }
}

void CPanelDlg::OnFaderSet(int id) {
  if (id == kChannelFaderA || id == kChannelFaderB) {
    OnChannelFader(id == kChannelFaderA ? 0 : 1, true);
    return;
  }
  const int offset = id - kFader;
  if (offset >= 0 && offset % kColumnStep == 0 && IsEditableBand(offset / kColumnStep)) {
    OnBandFader(offset / kColumnStep, true);
  }
}

// Every move updates the model, the gain button and the graph, but the band is sent only on
// release, so a drag does not queue commands for each position.
void CPanelDlg::OnBandFader(int band, bool released) {
  // One step from the first move to the release.
  BeginStep(EditAction::kFader, band);
  const int value = 30 - columns_[band].fader->GetPos();
  columns_[band].gain->SetValue(value);
  EditBandField(model_, shownPreset_, band, BandField::kGain, value);
  SetGraphPointFromModel(band);
  Recompute(shownPreset_);
  graph_->RefreshPoints();
  if (released) {
    SendBand(band);
    EndStep();
  }
}

// The model takes the fader position as it is, without the 30 - position reversal of the band
// faders.
void CPanelDlg::OnChannelFader(int channel, bool released) {
  BeginStep(EditAction::kChannelGain, channel);
  const int position = channelFaders_[channel]->GetPos();
  SetChannelGain(model_, channel, position);
  gainLabels_[channel]->SetText(QString::fromStdString(ChannelGainLabel(position)));
  if (released) {
    Send(ChannelGainSequence(model_, channel));
    EndStep();
  }
  // Needed here because this path skips Recompute, which schedules the descriptions for band
  // edits.
  ScheduleDescriptions();
}

void CPanelDlg::OnGraphNotify(int band, int dragging) {
  if (!IsEditableBand(band)) return;
  // A whole drag, press to release, is one step; a key nudge is one of its own.
  BeginStep(EditAction::kDrag, band);
  GraphPoints points;
  // The read-back works on the whole set, so every point is copied although one band moved.
  for (int i = 0; i < kEditableBands; ++i) {
    points.gain[i] = graph_->pointGain()[i];
    points.freq[i] = graph_->pointFreq()[i];
  }
  ReadBackGraphPoints(model_, points);
  // The frequencies held after the read-back return to the graph; the gains are not written back.
  for (int i = 0; i < kEditableBands; ++i) graph_->pointFreq()[i] = points.freq[i];
  const BandParams& shown = ShownBand(model_, band);
  columns_[band].fader->SetPos(30 - shown.gainStep);
  columns_[band].freq->SetValue(shown.frequency);
  columns_[band].gain->SetValue(shown.gainStep);
  Recompute(shownPreset_);
  if (dragging == 0) SendBand(band);
  // Sending depends on the argument but closing the step on the graph's own state, so the step
  // stays open for as long as the graph reports a drag.
  if (!graph_->IsDragging()) EndStep();
}

}  // namespace km730s
