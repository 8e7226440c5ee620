// Accessible names and tooltips: what each control is and its value, in the
// window's language, so the seven identical columns can be told apart.
#include <QLineEdit>

#include "app/CAddressEdit.h"
#include "app/CPanelDlg.h"
#include "app/EditTexts.h"
#include "controls/CFader.h"
#include "controls/CSkinButton.h"
#include "controls/CTipLabel.h"
#include "controls/CTypeSelector.h"
#include "controls/CValueButton.h"
#include "response/CResponseGraph.h"

namespace km730s {

using namespace panel_id;

namespace {

constexpr TextPair kSayFrequency{"Band %1 frequency, %2 Hz", "频段%1频率，%2 Hz"};
constexpr TextPair kSayGain{"Band %1 gain, %2 dB", "频段%1增益，%2 dB"};
constexpr TextPair kSayQ{"Band %1 Q, %2", "频段%1 Q值，%2"};
constexpr TextPair kSayType{"Band %1 type, %2", "频段%1类型，%2"};
constexpr TextPair kSayFader{"Band %1 gain fader, %2 dB", "频段%1增益推子，%2 dB"};
constexpr TextPair kSayPreset{"Preset %1", "预设%1"};
constexpr TextPair kSayPresetChosen{"Preset %1, chosen", "预设%1，已选"};
constexpr TextPair kSayIndicator{"%1 indicator, %2", "%1指示灯，%2"};
constexpr TextPair kSaySwitch{"%1, %2", "%1，%2"};
constexpr TextPair kSayButton{"%1 button", "%1按钮"};
constexpr TextPair kSayOn{"on", "开"};
constexpr TextPair kSayOff{"off", "关"};
constexpr TextPair kSayGraph{"Response graph", "响应曲线图"};
constexpr TextPair kSayGraphSelected{"Response graph, band %1 selected", "响应曲线图，已选频段%1"};
constexpr TextPair kSayChannelFader{"Channel %1 gain fader, %2 dB", "通道%1增益推子，%2 dB"};
constexpr TextPair kSayMeter{"Channel %1 level meter, segment %2 of 30, %3", "通道%1电平表，第%2段（共30段），%3"};
constexpr TextPair kSayLit{"lit", "亮"};
constexpr TextPair kSayDark{"dark", "暗"};
constexpr TextPair kSayScale{"Channel %1 level scale", "通道%1电平刻度"};
constexpr TextPair kSayConnection{"Connection indicator, %1", "连接指示，%1"};
constexpr TextPair kSayAddress{"Receiver address, %1", "接收机地址，%1"};
constexpr TextPair kSayOctet{"Receiver address, part %1 of 4, %2", "接收机地址，第%1段（共4段），%2"};

// Indexed by a band's filterType, 0 to 2. Column checks the range before it reads here.
const char* const kTypeNames[] = {"PARA", "LSHF", "HSHF"};

// Fixed notation keeps the asked decimals and never turns to an exponent: 2 with one decimal reads
// "2.0".
QString Number(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace

// The window's side of the descriptions; a friend so the table below reads
// the controls without widening the window's interface.
class ControlDescriber {
 public:
  // The language is read once, so a describer speaks one language throughout.
  // UpdateControlDescriptions builds a new one for each pass, which is how a language change gets
  // in.
  ControlDescriber(const CPanelDlg& w) : w_(w), l_(w.language()) {}

  // The tests run in order and the first match wins, so special ids must stand before the ranges
  // that contain them and the casts to widget types come last. An empty result means the control
  // has no description here and the caller leaves it alone.
  QString Describe(int id) const {
    if (id == kGraph) return Graph();
    // Inside the ids of the hidden columns 8 to 10, so asked first.
    if (id == kChannelFaderA || id == kChannelFaderB) return ChannelFader(id == kChannelFaderA ? 0 : 1);
    // Both values mean something only for ids inside the column range, which the next test checks
    // before using them. An id of kSlotPicture + 2 * kColumnStep + 5 gives column 2 and role 5.
    const int column = (id - kSlotPicture) / kColumnStep;
    const int role = (id - kSlotPicture) % kColumnStep;
    // The role is turned back into the id of the same control in the first column, so the switch
    // in Column can use the plain id constants for all columns.
    if (id >= kSlotPicture && id < kSlotPicture + kColumnStep * kSlots) return Column(column, role + kSlotPicture);
    // The segments of both meters form one run of ids; Meter splits the offset into channel and
    // segment.
    if (id >= kMeterA && id < kMeterA + 2 * kMeterSegments) return Meter(id - kMeterA);
    if (id >= kIndicator && id < kIndicator + kSlots) return Indicator(id);
    // The id difference serves as the channel index, so kScaleB has to follow kScaleA directly.
    if (id == kScaleA || id == kScaleB) return kSayScale.In(l_).arg(QLatin1String(ChannelName(id - kScaleA)));
    if (id == kConnection) return kSayConnection.In(l_).arg(w_.connection_->text());
    if (id == kAddress) return kSayAddress.In(l_).arg(AddressText());
    if (id == kReset || id == kApplyAddress) return kSayButton.In(l_).arg(ControlText(id, l_));
    if (auto* button = w_.ControlAs<CSkinButton>(id)) {
      // Both texts go into one arg call, which fills the places in a single pass; a percent sign
      // inside the control's text can't be taken for the second place.
      return kSaySwitch.In(l_).arg(ControlText(id, l_), (button->GetCheck() ? kSayOn : kSayOff).In(l_));
    }
    if (auto* label = w_.ControlAs<CTipLabel>(id)) return label->text();
    return {};
  }

 private:
  // Values come from the live bands of the shown channel, not from the widgets. k counts from 0
  // and the spoken number from 1, so column 0 is "Band 1".
  QString Column(int k, int id) const {
    const BandParams& band = w_.model_.Bank(w_.model_.ShownChannel()).liveBands[k];
    const int number = k + 1;
    switch (id) {
      case kSlotPicture: {
        const QString name = ControlText(kIndicator + k, l_);
        // shownPreset_ is the window's own record of the lit slot, so the picture says "chosen"
        // for the slot whose indicator ShowRestoredState sets.
        return (w_.shownPreset_ == k ? kSayPresetChosen : kSayPreset).In(l_).arg(name);
      }
      case kGainButton:
        return kSayGain.In(l_).arg(number).arg(GainDb(band));
      case kFreqButton:
        return kSayFrequency.In(l_).arg(number).arg(band.frequency);
      case kQButton:
        return kSayQ.In(l_).arg(number).arg(Number(QValue(band), 1));
      case kTypeSelector:
        // A type of 3 or more is said as "?" instead of reading past the end of the name table.
        return kSayType.In(l_).arg(number).arg(QLatin1String(band.filterType < 3 ? kTypeNames[band.filterType] : "?"));
      case kFader:
        return kSayFader.In(l_).arg(number).arg(GainDb(band));
      default:
        return {};
    }
  }

  QString Graph() const {
    // A negative selection means no point is selected. Point 0 is said as band 1.
    const int selected = w_.graph_->selectedPoint();
    if (selected < 0) return kSayGraph.In(l_);
    return kSayGraphSelected.In(l_).arg(selected + 1);
  }

  QString ChannelFader(int channel) const {
    // The model stores this gain with the opposite sign of what is said: a stored 6 reads as -6
    // dB.
    return kSayChannelFader.In(l_).arg(QLatin1String(ChannelName(channel))).arg(-w_.model_.link.gain[channel]);
  }

  QString Meter(int index) const {
    // With 30 segments to a meter, index 32 is channel 1, segment 2, and is said as segment 28.
    // The texts have the 30 written out, so they must change together with kMeterSegments.
    const int channel = index / kMeterSegments;
    const int segment = index % kMeterSegments;
    const bool lit = w_.meters_[channel][segment]->GetCheck() != 0;
    // Segment 0 is the top one; people count from the bottom.
    return kSayMeter.In(l_)
        .arg(QLatin1String(ChannelName(channel)))
        .arg(kMeterSegments - segment)
        .arg((lit ? kSayLit : kSayDark).In(l_));
  }

  QString Indicator(int id) const {
    // The state is read from the indicator widget itself, so the description agrees with what is
    // drawn.
    const bool on = w_.columns_[id - kIndicator].indicator->GetCheck() != 0;
    return kSayIndicator.In(l_).arg(ControlText(id, l_), (on ? kSayOn : kSayOff).In(l_));
  }

  QString AddressText() const {
    const Ipv4 a = w_.address_->Address();
    // Each part is passed as an int so that it is formatted as a decimal number.
    return QStringLiteral("%1.%2.%3.%4").arg(int{a[0]}).arg(int{a[1]}).arg(int{a[2]}).arg(int{a[3]});
  }

  // Held by reference: a describer must not outlive the window. It is used as a local of one
  // update.
  const CPanelDlg& w_;
  Language l_;
};

// Goes through all registered controls and can be run at any time, since it only writes texts that
// differ. It reads the model and the widgets, so it has to run after both are up to date; edits
// get here through the timer behind ScheduleDescriptions.
void CPanelDlg::UpdateControlDescriptions() {
  const ControlDescriber describer(*this);
  for (const auto& [id, widget] : controls_) {
    const QString text = describer.Describe(id);
    if (text.isEmpty()) continue;
    // Only what changed is set: an accessible name change is an event for screen readers.
    if (widget->accessibleName() != text) widget->setAccessibleName(text);
    // The tooltip carries the same text for pointer users. It is compared separately because
    // either text can differ on its own.
    if (widget->toolTip() != text) widget->setToolTip(text);
  }
  // The address's four fields are what a screen reader lands on.
  const QList<QLineEdit*> fields = address_->findChildren<QLineEdit*>();
  // The part number is the field's place in the list findChildren returns, so "part 1 of 4" is
  // right only while the address control's edits come out in reading order.
  for (qsizetype i = 0; i < fields.size(); ++i) {
    const QString text = kSayOctet.In(language_).arg(i + 1).arg(fields[i]->text());
    if (fields[i]->accessibleName() != text) fields[i]->setAccessibleName(text);
    if (fields[i]->toolTip() != text) fields[i]->setToolTip(text);
  }
}

}  // namespace km730s
