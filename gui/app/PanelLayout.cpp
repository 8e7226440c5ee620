// Creation, placement and set-up of the main window's controls.
#include "app/CAddressEdit.h"
#include "app/CPanelDlg.h"
#include "controls/CFader.h"
#include "controls/CSkinButton.h"
#include "controls/CTipLabel.h"
#include "controls/CTypeSelector.h"
#include "controls/CValueButton.h"
#include "controls/Notifications.h"
#include "controls/Skin.h"
#include "link/Frame.h"
#include "response/CResponseGraph.h"

namespace km730s {

using namespace panel_id;

namespace {

constexpr int kColumnX0 = 140;
constexpr int kColumnDx = 90;
constexpr int kBandColumns = kEditableBands;

// Right-hand channel strips per view: x of the meter, of the caption / gain
// label / channel fader, of the scale; and whether the strip is shown.
struct StripPlace {
  int meterX, stripX, scaleX;
  bool shown;
};
// Indexed by view - 1, then by channel. A alone stands 50 pixels right of its place in view 3
// (meter at 860 against 810), B alone 50 pixels left of its own (863 against 913). Hidden strips
// have coordinates too, because they are moved along with the shown ones.
constexpr StripPlace kStrips[3][kChannels] = {
    {{860, 810, 856, true}, {913, 865, 909, false}},  // view 1: A only
    {{810, 760, 806, false}, {863, 815, 859, true}},  // view 2: B only
    {{810, 760, 806, true}, {913, 865, 909, true}},   // view 3: both
};

constexpr int kStripCaptionY = 113;
constexpr int kGainLabelY = 290;
constexpr int kStripFaderY = 130;
constexpr int kMeterY0 = 135;
// Segments are 4 pixels high, so a step of 5 leaves a gap of one pixel; segment 10 has its top at
// 135 + 50 = 185.
constexpr int kMeterDy = 5;

}  // namespace

// Creates a control as a child of client_, which owns it from then on, and files it under its id
// for Control and ControlAs. The id is passed to the widget only if its class has SetControlId,
// which is decided at compile time. Ids must be unique, or the later widget takes over the earlier
// one's entry.
template <typename T>
T* CPanelDlg::Make(int id) {
  T* widget = new T(client_);
  if constexpr (requires { widget->SetControlId(id); }) widget->SetControlId(id);
  controls_[id] = widget;
  return widget;
}

void CPanelDlg::CreateControls() {
  // Creation order sets the stacking order of overlapping controls.
  CreateBandControls();
  CreateStripControls();
  CreateTopRow();
  // Runs backwards: the first pass makes channel B's scale with kScaleB, the second channel A's
  // with the id just below it.
  for (int i = 0; i < kChannels; ++i) scales_[1 - i] = Make<CTipLabel>(kScaleB - i);
  // The scales sit under the meter segments they mark.
  for (CTipLabel* scale : scales_) scale->lower();

  PlaceTopRow();
  address_->SetAddress([this] {
    Ipv4 octets{};
    ParseIpv4(options_.receiver.toStdString(), octets);
    return octets;
  }());
  ConfigureSkins();
  PlaceCaptionsAndSwitches();
  PlaceColumns();
  ConfigureColumns();
  SetEditingEnabled(false);
  ConfigureGraph();
  // Connected last, so that values set during the set-up above do not reach the handlers as if the
  // user had changed them.
  ConnectControls();
}

// One loop per kind of control, not one per column, because a later sibling lies above an earlier
// one. PlaceColumns puts the gain button at y 135 and the frequency button at 115 with a height of
// 32, so they overlap by 12 pixels and the frequency button is on top.
void CPanelDlg::CreateBandControls() {
  for (int k = 0; k < kSlots; ++k) columns_[k].gain = Make<CValueButton>(kGainButton + kColumnStep * k);
  for (int k = 0; k < kSlots; ++k) columns_[k].freq = Make<CValueButton>(kFreqButton + kColumnStep * k);
  for (int k = 0; k < kSlots; ++k) columns_[k].q = Make<CValueButton>(kQButton + kColumnStep * k);
  for (int k = 0; k < kSlots; ++k) columns_[k].type = Make<CTypeSelector>(kTypeSelector + kColumnStep * k);
  for (int k = 0; k < kSlots; ++k) columns_[k].fader = Make<CFader>(kFader + kColumnStep * k);
  // The faders of columns 7 and 8 serve as the gain faders of channels A and B. They keep their
  // column ids, so their signals arrive through the same connections as the band faders'.
  channelFaders_ = {columns_[7].fader, columns_[8].fader};
}

void CPanelDlg::CreateStripControls() {
  // Relies on the caption ids being consecutive from kCaptionFc to kCaptionChB.
  for (int id = kCaptionFc; id <= kCaptionChB; ++id) Make<CTipLabel>(id);
  stripCaptions_ = {ControlAs<CTipLabel>(kCaptionChA), ControlAs<CTipLabel>(kCaptionChB)};
  gainLabels_ = {Make<CTipLabel>(kGainLabelA), Make<CTipLabel>(kGainLabelB)};
  for (int c = 0; c < kChannels; ++c) {
    // A channel's segments take consecutive ids upwards from its first one.
    const int first = c == 0 ? kMeterA : kMeterB;
    for (int i = 0; i < kMeterSegments; ++i) meters_[c][i] = Make<CSkinButton>(first + i);
  }
  for (int k = 0; k < kSlots; ++k) columns_[k].indicator = Make<CSkinButton>(kIndicator + k);
  for (int k = 0; k < kSlots; ++k) columns_[k].picture = Make<CResponseGraph>(kSlotPicture + kColumnStep * k);
  graph_ = Make<CResponseGraph>(kGraph);
}

void CPanelDlg::CreateTopRow() {
  // The index is the view number less one, as ConnectControls expects: 0 is A, 1 is B and 2 is
  // both.
  channelButtons_[2] = Make<CSkinButton>(kChannelLinked);
  channelButtons_[1] = Make<CSkinButton>(kChannelB);
  channelButtons_[0] = Make<CSkinButton>(kChannelA);
  address_ = Make<CAddressEdit>(kAddress);
  applyAddress_ = Make<CSkinButton>(kApplyAddress);
  Make<CTipLabel>(kIpCaption);
  fbk_ = Make<CSkinButton>(kFbk);
  connection_ = Make<CSkinButton>(kConnection);
  reset_ = Make<CSkinButton>(kReset);
  bypass_ = Make<CSkinButton>(kBypass);
  clearEq_ = Make<CSkinButton>(kClearEq);
}

void CPanelDlg::PlaceTopRow() {
  connection_->setGeometry(50, 0, 80, 20);
  fbk_->setGeometry(140, 0, 80, 20);
  Control(kIpCaption)->setGeometry(230, 0, 80, 28);
  address_->setGeometry(320, 0, 150, 20);
  applyAddress_->setGeometry(500, 0, 80, 20);
  applyAddress_->hide();  // the address change is offered only from code
  for (int i = 0; i < 3; ++i) channelButtons_[i]->setGeometry(600 + 100 * i, 0, 80, 20);
}

void CPanelDlg::ConfigureSkins() {
  applyAddress_->SetBitmaps(kButtonUnlit, kButtonLit, kButtonLit, kButtonUnlit, kButtonLit, kButtonLit);
  std::vector<CSkinButton*> switches = {
      channelButtons_[0], channelButtons_[1], channelButtons_[2], connection_, fbk_, clearEq_, bypass_};
  for (const BandColumn& column : columns_) switches.push_back(column.indicator);
  for (CSkinButton* button : switches) {
    button->SetBitmaps(kButtonUnlit, kButtonUnlit, kButtonUnlit, kButtonLit, kButtonLit, kButtonLit);
  }
  reset_->SetBitmaps(kButtonUnlit, kButtonLit, kButtonLit, kButtonUnlit, kButtonLit, kButtonLit);
  for (CSkinButton* button : {clearEq_, bypass_, reset_}) button->SetDisabledBitmaps(kButtonUnlit, kButtonLit);

  for (int c = 0; c < kChannels; ++c) {
    for (int i = 0; i < kMeterSegments; ++i) {
      CSkinButton* segment = meters_[c][i];
      // The x values are those of view 3. LayoutChannelStrips later moves the segments without
      // resizing them, so the 11 x 4 size set here is what lasts.
      segment->setGeometry(c == 0 ? 810 : 913, kMeterY0 + kMeterDy * i, 11, 4);
      const int on = MeterSegmentOnImage(i);
      segment->SetBitmaps(kSegmentBlack, kSegmentBlack, kSegmentBlack, on, on, on);
      segment->setFocusPolicy(Qt::NoFocus);
      segment->SetCheck(1);
    }
  }
  // ShowLevel counts channels from 1, unlike the meter array, which counts from 0.
  ShowLevel(0, 1);
  ShowLevel(0, 2);
}

void CPanelDlg::PlaceCaptionsAndSwitches() {
  const struct {
    int id;
    QRect place;
  } captions[] = {
      {kCaptionFc, {50, 110, 80, 24}},     {kCaptionFc + 1, {50, 130, 80, 24}}, {kCaptionFc + 2, {50, 270, 80, 24}},
      {kCaptionFc + 3, {50, 290, 80, 24}}, {kCaptionChA, {760, 113, 85, 16}},   {kCaptionChB, {865, 113, 85, 16}},
      {kGainLabelA, {760, 290, 85, 24}},   {kGainLabelB, {865, 290, 85, 24}},
  };
  for (const auto& caption : captions) {
    auto* label = ControlAs<CTipLabel>(caption.id);
    label->setGeometry(caption.place);
    // The two gain labels are told from the captions by their ids alone, so kGainLabelA and
    // kGainLabelB must stay above the other ids in this table.
    label->SetText(caption.id >= kGainLabelA ? QString::fromStdString(ChannelGainLabel(30))
                                             : ControlText(caption.id, Language::kEnglish));
  }
  ControlAs<CTipLabel>(kIpCaption)->SetText(ControlText(kIpCaption, Language::kEnglish));
  clearEq_->setGeometry(50, 155, 66, 32);
  bypass_->setGeometry(50, 195, 66, 32);
  reset_->setGeometry(50, 235, 66, 32);
}

// Puts the controls of column k around x = 140 + 90k: column 3 has its value buttons at 410, its
// picture at 330 and its indicator at 320. Columns past the editable bands keep their picture and
// indicator but have the value buttons and the type selector hidden.
void CPanelDlg::PlaceColumns() {
  for (int k = 0; k < kSlots; ++k) {
    const int x = kColumnX0 + kColumnDx * k;
    BandColumn& column = columns_[k];
    column.picture->setGeometry(x - 80, 25, 64, 64);
    column.indicator->setGeometry(x - 90, 90, 66, 32);
    column.freq->setGeometry(x, 115, 80, 32);
    column.gain->setGeometry(x, 135, 80, 32);
    column.fader->setGeometry(x + 10, 150, 80, 32);
    column.q->setGeometry(x, 280, 80, 32);
    column.type->setGeometry(x, 300, 80, 32);
    if (k >= kBandColumns) {
      for (QWidget* w : {static_cast<QWidget*>(column.freq), static_cast<QWidget*>(column.gain),
                         static_cast<QWidget*>(column.q), static_cast<QWidget*>(column.type)}) {
        w->hide();
      }
    }
  }
  // This column's fader belongs to neither channel strip.
  columns_[9].fader->hide();
  // Replaces the place and size the loop gave these two faders as members of columns 7 and 8.
  channelFaders_[0]->setGeometry(760, kStripFaderY, 80, 160);
  channelFaders_[1]->setGeometry(865, kStripFaderY, 80, 160);
  // A first place only; LayoutChannelStrips gives the scales their x for the view and a size of 39
  // x 160.
  scales_[0]->setGeometry(806, kStripFaderY, 80, 32);
  scales_[1]->setGeometry(909, kStripFaderY, 80, 32);
  for (CTipLabel* scale : scales_) {
    scale->SetTransparent(false);
    scale->SetBitmap(kMeterScale);
    scale->SetText({});
  }
}

// Gives the column controls their images, ranges and first values, taken from channel A's live
// bands. Faders of columns past the editable bands are left out of the loop; the channel faders
// among them are set up at the end.
void CPanelDlg::ConfigureColumns() {
  const PresetBank& a = model_.Bank(0);
  for (int k = 0; k < kSlots; ++k) {
    BandColumn& column = columns_[k];
    const BandParams& band = a.liveBands[k];
    // One row per value button: its range, its kind and the band's present value. Gain and Q are
    // held as steps, frequency directly.
    const struct {
      CValueButton* button;
      int minimum, maximum, kind, value;
    } buttons[] = {
        {column.freq, 20, 20000, 4, band.frequency},
        {column.gain, 0, 30, 10, band.gainStep},
        {column.q, 2, 200, 7, band.qStep},
    };
    for (const auto& b : buttons) {
      b.button->SetBitmaps(kValueBarIdle, kValueBarLeft, kValueBarBoth, kValueBarRight);
      b.button->SetRange(b.minimum, b.maximum);
      b.button->SetKind(b.kind);
      b.button->SetValue(b.value);
      b.button->SetDisabledBitmap(kValueBarDisabled);
    }
    column.type->SetBitmaps(kTypeBarNormal, kTypeBarHover);
    column.type->CreatePopup(this, kTypeNotify + k);
    for (const char* name : {"PARA", "LSHF", "HSHF"}) column.type->AddString(QString::fromLatin1(name));
    // The filter type is used as the list index, so the names must be added first and in this
    // order: 0 PARA, 1 LSHF, 2 HSHF.
    column.type->SetCurSel(band.filterType);
    if (k < kBandColumns) {
      column.fader->SetChannelBitmaps(kFaderTrackBand, kFaderTrackBand);
      column.fader->SetThumbBitmaps(kThumbWhite, kThumbCyan, false, Qt::white);
      column.fader->SetMargins(26, 0, 0, 0);
      column.fader->SetRange(0, 30, true);
      // The fader's position runs against the gain step: step 30 is position 0, and step 12 is
      // position 18.
      column.fader->SetPos(30 - band.gainStep);
      column.fader->SetThumbNumber(k + 1);
    }
    column.picture->ClearSeries(1);
    column.picture->ClearSeries(2);
    column.picture->ClearSeries(3);
  }
  // One picture per preset slot, in slot order. An entry too many fails to compile, but one too
  // few would silently become 0.
  const int pictures[kSlots] = {kSlotTarnovel, kSlotFavorite1, kSlotFavorite2, 160, 161, 162, 163, 164, 165, 166};
  for (int k = 0; k < kSlots; ++k) columns_[k].picture->SetPicture(pictures[k]);
  for (CFader* fader : channelFaders_) {
    fader->SetChannelBitmaps(kFaderTrackChannel, kFaderTrackChannel);
    fader->SetThumbBitmaps(kThumbRed, kThumbRed, true, Qt::white);
    fader->SetMargins(14, 0, 0, 0);
    fader->SetRange(0, 30, true);
  }
}

void CPanelDlg::ConfigureGraph() {
  // The template's place, 0, 180, 654 x 148 dialog units, in pixels of the Arial 8 dialog font.
  graph_->setGeometry(0, 315, 981, 259);
  // The point count comes first, then the points from the model, the emptied curves and the
  // computed ones. The refresh and the selection follow once there is something to draw.
  graph_->SetPointCount(kEditableBands);
  graph_->SetNotifyTarget(this);
  graph_->SetLocked(true);
  SetGraphPointsFromModel();
  for (int series = 1; series <= 3; ++series) graph_->ClearSeries(series);
  Recompute(shownPreset_);
  graph_->RefreshPoints();
  graph_->SelectPoint(selectedGraphPoint_);
}

void CPanelDlg::LayoutChannelStrips(int view) {
  // The view is used as an index into kStrips, so a value outside the three views must not get
  // past this line; the layout then stays as it was.
  if (view < kSelectA || view > kSelectLinked) return;
  // Both strips are placed whatever the view, and visibility is set apart from position. The meter
  // segments and faders are only moved and keep their size, while labels and scales get a full
  // geometry.
  for (int c = 0; c < kChannels; ++c) {
    const StripPlace& place = kStrips[view - 1][c];
    for (int i = 0; i < kMeterSegments; ++i) {
      meters_[c][i]->move(place.meterX, kMeterY0 + kMeterDy * i);
      meters_[c][i]->setVisible(place.shown);
    }
    stripCaptions_[c]->setGeometry(place.stripX, kStripCaptionY, 85, 16);
    gainLabels_[c]->setGeometry(place.stripX, kGainLabelY, 85, 24);
    channelFaders_[c]->move(place.stripX, kStripFaderY);
    scales_[c]->setGeometry(place.scaleX, kStripFaderY, 39, 160);
    for (QWidget* w : {static_cast<QWidget*>(stripCaptions_[c]), static_cast<QWidget*>(gainLabels_[c]),
                       static_cast<QWidget*>(channelFaders_[c]), static_cast<QWidget*>(scales_[c])}) {
      w->setVisible(place.shown);
    }
    // A moved transparent label takes a new snapshot of what is now behind it.
    stripCaptions_[c]->SetTransparent(true);
    gainLabels_[c]->SetTransparent(true);
  }
}

void CPanelDlg::ConnectControls() {
  for (int k = 0; k < kSlots; ++k) {
    BandColumn& column = columns_[k];
    // The new value in the signal is dropped here; the handler is told just which control changed.
    for (CValueButton* button : {column.gain, column.freq, column.q}) {
      connect(button, &CValueButton::valueChanged, this, [this](int id, int) { OnValueChanged(id); });
    }
    connect(column.type, &CTypeSelector::typeChanged, this, [this](int id, int) { OnTypeChanged(id); });
    connect(column.fader, &CFader::faderMoved, this, [this](int id, int) { OnFaderMove(id); });
    connect(column.fader, &CFader::faderSet, this, [this](int id, int) { OnFaderSet(id); });
    // Undoes the id scheme of CreateStripControls: slot 4 has the id kSlotPicture + 4 *
    // kColumnStep, which gives 4 again.
    connect(column.picture, &CResponseGraph::clickedId, this,
            [this](int id) { SelectPreset((id - kSlotPicture) / kColumnStep); });
  }
  // Direct, so OnGraphNotify has finished before the graph's emit returns.
  connect(graph_, &CResponseGraph::graphNotify, this, &CPanelDlg::OnGraphNotify, Qt::DirectConnection);
  const struct {
    CSkinButton* button;
    void (CPanelDlg::*handler)();
  } switches[] = {
      {clearEq_, &CPanelDlg::ToggleClearEq},
      {bypass_, &CPanelDlg::ToggleBypass},
      {reset_, &CPanelDlg::ResetPreset},
      {fbk_, &CPanelDlg::ToggleFbk},
  };
  // The signal carries an id but these handlers take no argument; Qt lets a slot accept fewer
  // arguments than its signal sends.
  for (const auto& s : switches) connect(s.button, &CSkinButton::clickedId, this, s.handler);
  // Button n selects view n + 1, so the third button shows both channels.
  for (int n = 0; n < 3; ++n) {
    connect(channelButtons_[n], &CSkinButton::clickedId, this, [this, n] { SelectChannel(n + 1); });
  }
}

}  // namespace km730s
