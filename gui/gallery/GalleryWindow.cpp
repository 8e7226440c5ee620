/*
 * Lays out sample controls in fixed bays of one window, several of them held in hover, pressed,
 * dragged or open states, and shows their notifications in a status line. The constructor fills
 * the bands first, then each builder places widgets, stores captions for paintEvent and queues
 * pointer events. Nothing is posed until ApplyShowcaseStates plays that queue, so a posed picture
 * needs that call before Snapshot. Dragging a graph marker writes back into the bands and redraws
 * the curve.
 */
#include "gallery/GalleryWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include "controls/CFader.h"
#include "controls/CLinkLabel.h"
#include "controls/CPopupList.h"
#include "controls/CSkinButton.h"
#include "controls/CTipLabel.h"
#include "controls/CTypeSelector.h"
#include "controls/CValueButton.h"
#include "controls/Skin.h"
#include "response/CResponseGraph.h"
#include "response/FilterMath.h"

namespace km730s {
namespace {

constexpr QColor kCaptionColour(150, 196, 206);

// A pointer event delivered straight to a widget, as if the pointer were at `at`.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton) {
  // The button state is the one after the event: a press reports its button as held, a release
  // reports none, and a move with the default argument is a plain hover.
  const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

// The numbers are in the stepper's stored units, not in display units: a gain of 21 reads "G:6.0"
// and a Q of 14 reads "Q:1.4".
struct SampleKind {
  const char* name;
  int kind, minimum, maximum, value;
};
constexpr SampleKind kValueKinds[] = {
    {"Frequency", 4, 20, 20000, 1000},
    {"Gain", 10, 0, 30, 21},
    {"Q", 7, 2, 200, 14},
};

// Where the pointer rests to light each zone of a 64 x 14 bar.
struct SampleState {
  const char* name;
  int pointerX;  // -1: no pointer
  bool enabled;
};
// With zones at columns 0-10, 11-51 and 52-63, the positions 5, 32 and 58 fall inside left, middle
// and right. A change of bar width or zone share needs new positions here.
constexpr SampleState kValueStates[] = {
    {"idle", -1, true}, {"left", 5, true}, {"middle", 32, true}, {"right", 58, true}, {"disabled", -1, false},
};

// A plausible preset for the chart: low cut, warmth, presence, air.
constexpr BandParams kShowBands[kEditableBands] = {
    {80, 9, 7, 0, 0, kLowShelf, 0},      {250, 19, 14, 0, 0, kPara, 0},  {700, 12, 20, 0, 0, kPara, 0},
    {1800, 15, 10, 0, 0, kPara, 0},      {3500, 22, 18, 0, 0, kPara, 0}, {7000, 17, 30, 0, 0, kPara, 0},
    {12000, 20, 7, 0, 0, kHighShelf, 0},
};

}  // namespace

GalleryWindow::GalleryWindow(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("KM730S widget gallery"));
  setFixedSize(1040, 890);
  // The bands must be filled before BuildFaders and BuildGraph, which read gains and frequencies
  // from them.
  for (int b = 0; b < kEditableBands; ++b) bands_[b] = kShowBands[b];
  // These rectangles are only painted; no layout ties them to the widgets. The origins passed to
  // the builders below are matched to them by hand, so a bay and its origin have to move together.
  // Both channel strips share the fourth bay.
  bays_ = {{10, 14, 510, 140},   {530, 14, 500, 172},  {10, 192, 445, 150}, {460, 192, 230, 214},
           {695, 192, 335, 214}, {10, 414, 1020, 124}, {10, 552, 1020, 292}};
  BuildValueButtons({20, 40});
  BuildSkinButtons({540, 40});
  BuildFaders({20, 214});
  BuildChannelStrip({480, 214}, QStringLiteral("CHA"), 12, 18);
  BuildChannelStrip({585, 214}, QStringLiteral("CHB"), 3, 28);
  BuildSelectorsAndLabels({710, 212});
  BuildSlots({20, 436});
  BuildGraph({20, 576});
  // Report writes to this label, so no notification may reach it before this point. The builders
  // above connect their handlers but leave the pointer events queued.
  status_ = new QLabel(QStringLiteral("Move a control: its notification shows here."), this);
  status_->setGeometry(20, 858, 1000, 20);
  status_->setStyleSheet(QStringLiteral("color: rgb(150,196,206);"));
}

void GalleryWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The panel's own background is laid out for the main window; the gallery
  // uses its colours without its structure.
  QLinearGradient base(0, 0, 0, height());
  base.setColorAt(0, QColor(28, 34, 43));
  base.setColorAt(1, QColor(18, 22, 28));
  painter.fillRect(rect(), base);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const QRect& bay : bays_) {
    // Each bay is drawn twice: a dark filled plate, then a faint light outline one pixel lower
    // that gives it a sunken edge. The half-pixel insets centre the one-pixel pen on whole pixels,
    // which keeps the antialiased straight edges sharp.
    painter.setPen(QColor(0, 0, 0, 140));
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawRoundedRect(QRectF(bay).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter.setPen(QColor(255, 255, 255, 14));
    // Without this the second pass would fill the plate again and darken it.
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(bay).adjusted(0.5, 1.5, -0.5, 0.5), 6, 6);
  }
  QFont font = painter.font();
  font.setPixelSize(12);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(kCaptionColour);
  for (const Caption& caption : captions_) painter.drawText(caption.at, caption.text);
}

// Captions are painted text, not widgets, and the point is the left end of the baseline rather
// than a top corner. Adding one does not trigger a repaint, so the builders do it before the
// window is first shown.
void GalleryWindow::AddCaption(const QString& text, QPoint at) { captions_.push_back({text, at}); }

void GalleryWindow::Report(const QString& text) { status_->setText(text); }

// Builds a grid with one row per kind and one column per state. With the origin at y 40 the rows
// start at 66, 94 and 122.
void GalleryWindow::BuildValueButtons(QPoint origin) {
  AddCaption(QStringLiteral("Value buttons"), origin + QPoint(0, -8));
  int column = 0;
  for (const SampleState& state : kValueStates) {
    AddCaption(QString::fromLatin1(state.name), origin + QPoint(90 + 80 * column, 14));
    ++column;
  }
  int row = 0;
  for (const SampleKind& kind : kValueKinds) {
    const int y = origin.y() + 26 + 28 * row;
    AddCaption(QString::fromLatin1(kind.name), {origin.x(), y + 11});
    column = 0;
    for (const SampleState& state : kValueStates) {
      auto* button = new CValueButton(this);
      // The id follows the column alone, 1003 to 1027 in steps of 6, so the three kinds in a
      // column report the same id.
      button->SetControlId(1003 + 6 * column);
      button->move(origin.x() + 90 + 80 * column, y);
      button->SetBitmaps(kValueBarIdle, kValueBarLeft, kValueBarBoth, kValueBarRight);
      button->SetRange(kind.minimum, kind.maximum);
      button->SetKind(kind.kind);
      button->SetValue(kind.value);
      button->SetDisabledBitmap(kValueBarDisabled);
      button->setEnabled(state.enabled);
      connect(button, &CValueButton::valueChanged, this,
              [this](int id, int value) { Report(QStringLiteral("UM_VALUE_CHANGED (%1, %2)").arg(id).arg(value)); });
      if (state.pointerX >= 0) {
        const int x = state.pointerX;
        // The button and x are captured by value because the pose runs long after this loop has
        // ended. Row 7 is the middle of the 14 pixel bar.
        showcase_.push_back([button, x] { SendMouse(button, QEvent::MouseMove, {x, 7}); });
      }
      ++column;
    }
    ++row;
  }
}

void GalleryWindow::BuildSkinButtons(QPoint origin) {
  AddCaption(QStringLiteral("Skin buttons"), origin + QPoint(0, -8));
  struct Sample {
    const char* caption;
    bool push;
    int check;
    bool enabled;
    int pointer;  // 0 away, 1 over, 2 over and pressed
    const char* note;
  };
  constexpr Sample kSamples[] = {
      {"Reset", true, 0, true, 0, "push"},
      {"Reset", true, 0, true, 1, "push, hover"},
      {"Reset", true, 0, true, 2, "push, pressed"},
      {"FBK", false, 0, true, 1, "toggle off (hover)"},
      {"FBK", false, 1, true, 0, "toggle on"},
      {"CHA/B", false, 1, true, 2, "toggle on, pressed"},
      {"ClearEQ", false, 0, false, 0, "disabled off"},
      {"Bypass", false, 1, false, 0, "disabled on"},
  };
  int i = 0;
  for (const Sample& sample : kSamples) {
    // Samples fill rows of three: the fourth, i = 3, starts the second row at offset (0, 52).
    // Eight samples leave the ninth cell free, and the meter segments below are placed there.
    const QPoint at = origin + QPoint(160 * (i % 3), 8 + 44 * (i / 3));
    AddCaption(QString::fromLatin1(sample.note), at + QPoint(0, 10));
    auto* button = new CSkinButton(this);
    button->SetControlId(1141 + i);
    button->setText(QString::fromUtf8(sample.caption));
    button->move(at + QPoint(0, 14));
    // A push sample mixes both images within each group of three ids, while a toggle sample passes
    // the unlit bar for the first three and the lit bar for the last three.
    if (sample.push)
      button->SetBitmaps(kButtonUnlit, kButtonLit, kButtonLit, kButtonUnlit, kButtonLit, kButtonLit);
    else
      button->SetBitmaps(kButtonUnlit, kButtonUnlit, kButtonUnlit, kButtonLit, kButtonLit, kButtonLit);
    button->SetDisabledBitmaps(kButtonUnlit, kButtonLit);
    button->SetCheck(sample.check);
    button->setEnabled(sample.enabled);
    connect(button, &CSkinButton::clickedId, this, [this](int id) { Report(QStringLiteral("clicked %1").arg(id)); });
    // Poses run in the order they are queued, so a pressed sample first gets the move and then the
    // press, as with a real pointer. No release follows, which leaves the button held down.
    if (sample.pointer >= 1) showcase_.push_back([button] { SendMouse(button, QEvent::MouseMove, {40, 11}); });
    if (sample.pointer == 2)
      showcase_.push_back([button] { SendMouse(button, QEvent::MouseButtonPress, {40, 11}, Qt::LeftButton); });
    ++i;
  }
  // Meter segments off and lit, one per colour.
  const QPoint at = origin + QPoint(320, 98);
  AddCaption(QStringLiteral("segments off, lit"), at + QPoint(0, 10));
  const int lit[] = {kSegmentBlack, kSegmentRed, kSegmentYellow, kSegmentGreen};
  for (int k = 0; k < 4; ++k) {
    auto* segment = new CSkinButton(this);
    segment->SetBitmaps(kSegmentBlack, kSegmentBlack, kSegmentBlack, lit[k], lit[k], lit[k]);
    segment->move(at + QPoint(20 * k, 24));
    // The first segment stays unchecked as the "off" sample; the other three are checked to show
    // their colour.
    segment->SetCheck(k == 0 ? 0 : 1);
  }
}

void GalleryWindow::BuildFaders(QPoint origin) {
  AddCaption(QStringLiteral("Band faders (3 is being dragged)"), origin + QPoint(0, -8));
  for (int k = 0; k < kEditableBands; ++k) {
    auto* fader = new CFader(this);
    fader->SetControlId(1006 + 6 * k);
    fader->move(origin + QPoint(60 * k, 4));
    fader->SetChannelBitmaps(kFaderTrackBand, kFaderTrackBand);
    fader->SetThumbBitmaps(kThumbWhite, kThumbCyan, false, Qt::white);
    fader->SetMargins(26, 0, 0, 0);
    fader->SetRange(0, 30, false);
    // Fader positions run against the gain: position 0 stands for the highest step, 30. A gainStep
    // of 19, which is +4 dB, therefore goes to position 11.
    fader->SetPos(30 - bands_[k].gainStep);
    fader->SetThumbNumber(k + 1);
    connect(fader, &CFader::faderMoved, this,
            [this](int id, int p) { Report(QStringLiteral("UM_FADER_MOVE (%1, %2)").arg(id).arg(p)); });
    connect(fader, &CFader::faderSet, this,
            [this](int id, int p) { Report(QStringLiteral("UM_FADER_SET (%1, %2)").arg(id).arg(p)); });
    if (k == 2)
      showcase_.push_back([fader] {
        // The thumb's centre is asked for when the pose runs, not when it is queued, so the press
        // lands on the thumb wherever it then stands. Without a release the fader stays in its
        // drag.
        SendMouse(fader, QEvent::MouseButtonPress, {31, fader->ThumbCentreY()}, Qt::LeftButton);
      });
  }
}

// Builds one channel: name, fader, scale, thirty meter segments and a readout. Position is
// attenuation in dB, so 12 reads "Gain -12 dB"; level is the number of lit segments.
void GalleryWindow::BuildChannelStrip(QPoint origin, const QString& name, int position, int level) {
  auto* caption = new CTipLabel(this);
  caption->setGeometry(origin.x(), origin.y() - 17, 85, 16);
  caption->SetText(name);
  auto* fader = new CFader(this);
  fader->move(origin + QPoint(0, 4));
  fader->SetChannelBitmaps(kFaderTrackChannel, kFaderTrackChannel);
  fader->SetThumbBitmaps(kThumbRed, kThumbRed, true, Qt::white);
  fader->SetMargins(14, 0, 0, 0);
  fader->SetRange(0, 30, false);
  fader->SetPos(position);
  auto* scale = new CTipLabel(this);
  scale->move(origin + QPoint(46, 4));
  scale->SetTransparent(false);
  scale->SetBitmap(kMeterScale);
  // Segment 0 at the top; the meter lights from the bottom.
  for (int i = 0; i < 30; ++i) {
    auto* segment = new CSkinButton(this);
    const int on = MeterSegmentOnImage(i);
    segment->SetBitmaps(kSegmentBlack, kSegmentBlack, kSegmentBlack, on, on, on);
    // The segments are 4 pixels high at a pitch of 5, so the last ends 158 pixels below the
    // origin, inside the 160 pixel scale that starts at 4. They are created after the scale, which
    // stacks them above it.
    segment->setGeometry(origin.x() + 50, origin.y() + 4 + 5 + 5 * i, 11, 4);
    // For a level of 18, segments 12 to 29 light up and 0 to 11 stay black.
    segment->SetCheck(i >= 30 - level ? 1 : 0);
  }
  auto* readout = new CTipLabel(this);
  readout->setGeometry(origin.x(), origin.y() + 164, 85, 24);
  readout->SetText(QStringLiteral("Gain %1 dB").arg(-position));
  // Dragging and release or key input arrive as separate signals, so both must update the readout.
  // Naming the readout as context drops the connections when it is destroyed.
  connect(fader, &CFader::faderMoved, readout,
          [readout](int, int p) { readout->SetText(QStringLiteral("Gain %1 dB").arg(-p)); });
  connect(fader, &CFader::faderSet, readout,
          [readout](int, int p) { readout->SetText(QStringLiteral("Gain %1 dB").arg(-p)); });
}

void GalleryWindow::BuildSelectorsAndLabels(QPoint origin) {
  AddCaption(QStringLiteral("Type selectors: idle, hover, open"), origin + QPoint(0, -8));
  const char* names[] = {"PARA", "LSHF", "HSHF"};
  for (int k = 0; k < 3; ++k) {
    auto* selector = new CTypeSelector(this);
    selector->move(origin + QPoint(90 * k, 4));
    selector->SetBitmaps(kTypeBarNormal, kTypeBarHover);
    selector->CreatePopup(this, 1061 + k);
    for (const char* n : names) selector->AddString(QString::fromLatin1(n));
    // k serves as both column and item index, so the three selectors show PARA, LSHF and HSHF.
    selector->SetCurSel(k);
    connect(selector, &CTypeSelector::typeChanged, this,
            [this](int id, int index) { Report(QStringLiteral("UM_TYPE_CHANGED (%1, %2)").arg(id).arg(index)); });
    if (k == 1) showcase_.push_back([selector] { SendMouse(selector, QEvent::MouseMove, {30, 7}); });
    if (k == 2) {
      // Snapshot casts the entries of this list to CTypeSelector without a check, so nothing else
      // may be added. A selector that is not listed here has its open popup left out of the
      // picture.
      popupOwners_.push_back(selector);
      showcase_.push_back([selector] { SendMouse(selector, QEvent::MouseButtonPress, {30, 7}, Qt::LeftButton); });
    }
  }
  AddCaption(QStringLiteral("Tip labels"), origin + QPoint(0, 70));
  const char* captions[] = {"FC(Hz)", "Gain(dB)", "Q Value", "Type", "DeviceIP"};
  int i = 0;
  for (const char* text : captions) {
    auto* label = new CTipLabel(this);
    label->setGeometry(origin.x() + 85 * (i % 3), origin.y() + 78 + 26 * (i / 3), 80, 24);
    label->SetText(QString::fromUtf8(text));
    ++i;
  }
  auto* opaque = new CTipLabel(this);
  // This takes the sixth cell of the label grid, offset (170, 104), which the five captions above
  // leave empty; a sixth caption would cover the same spot.
  opaque->setGeometry(origin.x() + 170, origin.y() + 104, 80, 24);
  opaque->SetTransparent(false);
  opaque->SetText(QStringLiteral("opaque"));

  AddCaption(QStringLiteral("Link labels: link, hover, underlined"), origin + QPoint(0, 150));
  for (int k = 0; k < 3; ++k) {
    auto* link = new CLinkLabel(this);
    link->move(origin + QPoint(110 * k, 158));
    link->SetURL(QStringLiteral("http://127.0.0.1/km730s"));
    link->SetText(QStringLiteral("127.0.0.1/km730s"));
    // This opener only writes the target to the status line and returns true.
    link->SetOpener([this](const QString& target) {
      Report(QStringLiteral("would open %1").arg(target));
      return true;
    });
    if (k == 1) showcase_.push_back([link] { SendMouse(link, QEvent::MouseMove, {5, 5}); });
    if (k == 2) link->SetUnderline(1);
  }
}

void GalleryWindow::BuildSlots(QPoint origin) {
  AddCaption(QStringLiteral("Slot pictures and preset indicators (slot 2 shown)"), origin + QPoint(0, -8));
  // Both arrays are read with the same index, so a picture and its name must keep the same place,
  // and the loop count must match their length.
  const int pictures[] = {kSlotTarnovel, kSlotFavorite1, kSlotFavorite2, 160, 161, 162, 163, 164, 165, 166};
  const char* names[] = {"Tarnovel", "Favorite1", "Favorite2", "Capsule1", "Capsule2",
                         "Capsule3", "Capsule4",  "Capsule5",  "Capsule6", "Capsule7"};
  for (int k = 0; k < 10; ++k) {
    const int x = origin.x() + 10 + 90 * k;
    auto* picture = new CResponseGraph(this);
    // The graph class serves here as a clickable picture. Ids go up by 6 per slot, from 1001 to
    // 1055, and the status line shows that id, not the slot number.
    picture->SetControlId(1001 + 6 * k);
    picture->move(x + 10, origin.y() + 4);
    picture->SetPicture(pictures[k]);
    auto* indicator = new CSkinButton(this);
    indicator->move(x, origin.y() + 72);
    indicator->SetBitmaps(kButtonUnlit, kButtonUnlit, kButtonUnlit, kButtonLit, kButtonLit, kButtonLit);
    indicator->setText(QString::fromLatin1(names[k]));
    indicator->SetCheck(k == 1 ? 1 : 0);
    connect(picture, &CResponseGraph::clickedId, this, [this](int id) { Report(QStringLiteral("slot %1").arg(id)); });
  }
}

void GalleryWindow::BuildGraph(QPoint origin) {
  AddCaption(QStringLiteral("Response graph (marker 3 selected; drag a marker)"), origin + QPoint(0, -8));
  graph_ = new CResponseGraph(this);
  graph_->setGeometry(origin.x(), origin.y(), 981, 259);
  graph_->SetYMin(-15.0);
  graph_->SetYMax(15.0);
  graph_->SetPointCount(kEditableBands);
  graph_->SetNotifyTarget(this);
  for (int i = 0; i < int(kGridSize); ++i) graph_->SetXValue(i, FrequencyGrid[i]);
  for (int b = 0; b < kEditableBands; ++b) {
    // Gains and frequencies are written straight into the graph's own arrays; RefreshPoints is
    // called once they are complete, and marker 3, index 2, is selected after that.
    graph_->pointGain()[b] = GainDb(bands_[b]);
    graph_->pointFreq()[b] = bands_[b].frequency;
  }
  RecomputeCurve();
  graph_->RefreshPoints();
  graph_->SelectPoint(2);
  // The direct connection runs the handler inside the graph's emission, so the bands and curve are
  // up to date when the emission returns. Connecting after the set-up calls keeps those calls from
  // reaching the handler.
  connect(
      graph_, &CResponseGraph::graphNotify, this,
      [this](int band, int dragging) {
        // The index comes from the signal and is used on bands_ and the graph's arrays, so
        // anything outside the editable bands is dropped first.
        if (band < 0 || band >= kEditableBands) return;
        bands_[band].frequency = static_cast<int16_t>(graph_->pointFreq()[band]);
        // Bands store whole dB offset by 15: a marker at 4.4 dB becomes step 19, and the curve is
        // computed for 4 dB. The marker keeps its fraction, and the status line reports 4.40.
        bands_[band].gainStep = static_cast<int16_t>(qRound(graph_->pointGain()[band]) + 15);
        RecomputeCurve();
        Report(QStringLiteral("UM_GRAPH_NOTIFY (%1, %2): %3 Hz, %4 dB")
                   .arg(band)
                   .arg(dragging)
                   .arg(bands_[band].frequency)
                   .arg(graph_->pointGain()[band], 0, 'f', 2));
      },
      Qt::DirectConnection);
}

// Sums the bands into series 1 and clears series 2 and 3. The markers are left alone, so this can
// run in the middle of a drag.
void GalleryWindow::RecomputeCurve() {
  const Curve curve = SummedResponse(bands_.data());
  graph_->ClearSeries(2);
  graph_->ClearSeries(3);
  for (int i = 0; i < int(kGridSize); ++i) graph_->SetSeriesValue(1, i, curve[i]);
  graph_->update();
}

// Sends the queued events in the order the builders added them. The queue is kept, so a second
// call sends the same events again.
void GalleryWindow::ApplyShowcaseStates() {
  for (const auto& pose : showcase_) pose();
}

// Draws this window with its child widgets, then paints the listed open popups over it. Parts of a
// popup beyond the window's edge are cut off.
QImage GalleryWindow::Snapshot() {
  QImage image = grab().toImage();
  QPainter painter(&image);
  // Popups are windows of their own; a grab of this window leaves them out.
  for (QWidget* owner : popupOwners_) {
    auto* selector = static_cast<CTypeSelector*>(owner);
    if (!selector->IsPopupShown()) continue;
    QWidget* popup = selector->popup();
    // The popup is a separate window, so its corner goes through screen coordinates to reach this
    // window's own.
    const QPoint at = mapFromGlobal(popup->mapToGlobal(QPoint(0, 0)));
    painter.drawPixmap(at, popup->grab());
  }
  return image;
}

}  // namespace km730s
