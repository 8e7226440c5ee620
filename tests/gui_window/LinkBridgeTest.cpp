// The bridge from the link's threads to the UI thread: a flood of replies from
// the receiver's address reaches the window bounded, the newest level winning,
// in batches that leave the UI thread free in between.
#include <QtTest>
#include <thread>

#include "app/LinkBridge.h"

using namespace km730s;

class LinkBridgeTest : public QObject {
  Q_OBJECT

 private slots:
  void aFloodReachesTheUiThreadBounded() {
    LinkBridge bridge;
    int statuses = 0, presets = 0, levels = 0, lastLevel = -1, lost = 0;
    connect(&bridge, &LinkBridge::statusReply, this, [&] { ++statuses; });
    connect(&bridge, &LinkBridge::presetReply, this, [&] { ++presets; });
    connect(&bridge, &LinkBridge::levelReport, this, [&](const LevelReport& r, bool) {
      ++levels;
      lastLevel = r.level[0];
    });
    connect(&bridge, &LinkBridge::linkLost, this, [&] { ++lost; });

    // The link's receive thread floods while the UI thread is busy elsewhere.
    constexpr int kFlood = 100'000;
    std::thread flood([&] {
      for (int i = 0; i < kFlood; ++i) {
        bridge.OnStatusReply(StatusReply{}, false);
        bridge.OnPresetReply(PresetReply{});
        LevelReport report;
        report.level = {i % 256, 0};
        bridge.OnLevelReport(report, true);
      }
      bridge.OnLinkLost();
    });
    flood.join();

    QTRY_COMPARE_WITH_TIMEOUT(lost, 1, 20000);
    const int limit = static_cast<int>(LinkEventQueue::kDefaultReplyLimit);
    QCOMPARE(statuses + presets, limit);
    QCOMPARE(statuses, limit / 2);
    QCOMPARE(levels, 1);
    QCOMPARE(lastLevel, (kFlood - 1) % 256);
    QCOMPARE(bridge.Dropped(), std::size_t{2 * kFlood} - LinkEventQueue::kDefaultReplyLimit);
    QCOMPARE(bridge.Size(), std::size_t{0});
  }

  void eachTurnHandlesABatch() {
    LinkBridge bridge;
    int presets = 0;
    connect(&bridge, &LinkBridge::presetReply, this, [&] { ++presets; });
    for (int i = 0; i < 40; ++i) bridge.OnPresetReply(PresetReply{});
    QCoreApplication::sendPostedEvents();  // the one wake-up
    QCOMPARE(presets, static_cast<int>(LinkBridge::kBatch));
    QTRY_COMPARE_WITH_TIMEOUT(presets, 40, 20000);
  }
};

QTEST_MAIN(LinkBridgeTest)
#include "LinkBridgeTest.moc"
