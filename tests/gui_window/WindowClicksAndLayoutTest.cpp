// The main window acts once on a double click (of a marker on the graph and
// of a slot picture, counted in the band messages the simulator receives),
// and keeps its height and every control's place in both languages.
#include <QMenuBar>
#include <QtTest>
#include <algorithm>
#include <map>

#include "LinkedPanel.h"
#include "response/CResponseGraph.h"

using namespace km730s;
using namespace km730s::panel_id;

namespace {

// This program's own loopback addresses and port, apart from other tests.
const LinkPlace kPlace{{127, 0, 113, 1}, "127.0.113.", 41113};

// Press, release, press, double click, release: what a quick double click delivers.
void DoubleClick(QWidget* widget, QPoint at) {
  static quint64 time = 100000;
  time += 10000;  // well apart from the previous double click
  const struct {
    QEvent::Type type;
    int ms;
  } steps[] = {{QEvent::MouseButtonPress, 0},
               {QEvent::MouseButtonRelease, 20},
               {QEvent::MouseButtonPress, 120},
               {QEvent::MouseButtonDblClick, 120},
               {QEvent::MouseButtonRelease, 140}};
  for (const auto& step : steps) {
    const Qt::MouseButtons held = step.type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(step.type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    event.setTimestamp(time + static_cast<quint64>(step.ms));
    QApplication::sendEvent(widget, &event);
  }
}

int BandMessages(const std::vector<std::string>& texts) {
  return static_cast<int>(
      std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.rfind("%E,", 0) == 0; }));
}

// Where every control of the window is, relative to the window.
std::map<int, QRect> Places(CPanelDlg& w) {
  std::map<int, QRect> places;
  for (int id = kGraph; id <= kChannelLinked; ++id) {
    if (QWidget* control = w.Control(id)) {
      places[id] = QRect(control->mapTo(&w, QPoint(0, 0)), control->size());
    }
  }
  return places;
}

}  // namespace

class WindowClicksAndLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetLocalAddressOverride(kPlace.local); }

  void doubleClickOnAMarkerSendsAsOneClick_data() {
    QTest::addColumn<int>("selection");
    QTest::newRow("channel A") << 1;
    QTest::newRow("linked") << 3;
  }
  void doubleClickOnAMarkerSendsAsOneClick() {
    QFETCH(int, selection);
    LinkedPanel lp(kPlace, 10 + selection, selection);
    QVERIFY(lp.Connect());
    CPanelDlg& w = *lp.panel.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Unlock(w, 1);
    QTRY_VERIFY_WITH_TIMEOUT(!w.graph()->Markers().empty(), 10000);
    const PixelPoint centre = w.graph()->Markers()[3].centre;
    const int channels = selection == 3 ? 2 : 1;

    // A single click sends band 4 on the press and on the release.
    std::size_t from = lp.Settled();
    QTest::mouseClick(w.graph(), Qt::LeftButton, Qt::NoModifier, QPoint(centre.x, centre.y));
    const int oneClick = BandMessages(lp.CommandsWhenSent(from));
    QCOMPARE(oneClick, 2 * channels);

    from = lp.Settled();
    DoubleClick(w.graph(), QPoint(centre.x, centre.y));
    QCOMPARE(BandMessages(lp.CommandsWhenSent(from)), oneClick);
  }

  void doubleClickOnASlotPictureSelectsItOnce() {
    LinkedPanel lp(kPlace, 20, 1);
    QVERIFY(lp.Connect());
    CPanelDlg& w = *lp.panel.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const std::size_t from = lp.Settled();
    DoubleClick(w.Control(kSlotPicture + kColumnStep * 5), QPoint(30, 30));
    QCOMPARE(w.shownPreset(), 5);
    QCOMPARE(BandMessages(lp.CommandsWhenSent(from)), kBands);
  }

  void languagesShareOneLayout() {
    TestPanel p;
    CPanelDlg& w = *p.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QSize english = w.size();
    const int englishMenu = w.menuBar()->height();
    const std::map<int, QRect> englishPlaces = Places(w);
    QVERIFY(englishPlaces.size() > 100);

    w.ToggleLanguage();
    QCoreApplication::processEvents();
    QCOMPARE(w.language(), Language::kChinese);
    QCOMPARE(w.menuBar()->height(), englishMenu);
    QCOMPARE(w.size(), english);
    QCOMPARE(Places(w), englishPlaces);
    QCOMPARE(w.client()->size(), QSize(CPanelDlg::kClientWidth, CPanelDlg::kClientHeight));

    TestPanel chinese(Profile("strcurrentMenu", QStringLiteral("2")));
    chinese.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(chinese.window.get()));
    QCOMPARE(chinese.window->language(), Language::kChinese);
    QCOMPARE(chinese.window->size(), english);
    QCOMPARE(Places(*chinese.window), englishPlaces);
  }
};

QTEST_MAIN(WindowClicksAndLayoutTest)
#include "WindowClicksAndLayoutTest.moc"
