#pragma once
// A test panel whose dialogs (files, equalizer files, messages, menus) are
// answered by the test, and the gestures the editing tests repeat.
#include <QtTest>

#include "PanelTestSupport.h"
#include "app/EditTexts.h"
#include "controls/CFader.h"
#include "controls/CTypeSelector.h"
#include "controls/CValueButton.h"
#include "response/CResponseGraph.h"

namespace km730s {

struct EditPanel : TestPanel {
  QString nextEqFile;  // what the import / export dialog answers
  int menusRun = 0;

  explicit EditPanel(const ProfileEntries& profile = {}, const PanelOptions& options = Loopback())
      : TestPanel(profile, options) {
    DialogHooks hooks;
    hooks.openFileName = [this](QWidget*) { return nextOpen; };
    hooks.saveFileName = [this](QWidget*) { return nextSave; };
    hooks.message = [this](QWidget*, const QString&, const QString& text) { messages << text; };
    hooks.eqFileName = [this](QWidget*, bool, const QString&, const QString&) { return nextEqFile; };
    hooks.runMenu = [this](QMenu&) { ++menusRun; };
    window->SetDialogHooks(hooks);
  }

  void SetValue(int firstId, int band, int value) {
    auto* button = Get<CValueButton>(firstId + panel_id::kColumnStep * band);
    button->SetValue(value);
    emit button->valueChanged(button->controlId(), button->GetValue());
  }

  void SetType(int band, int type) {
    auto* selector = Get<CTypeSelector>(panel_id::kTypeSelector + panel_id::kColumnStep * band);
    selector->SetCurSel(type);
    emit selector->typeChanged(panel_id::kTypeNotify + band, type);
  }

  // Moves a fader through the positions, releasing it at the last.
  void MoveFader(int id, std::initializer_list<int> positions) {
    auto* fader = Get<CFader>(id);
    int last = 0;
    for (int p : positions) {
      fader->SetPos(p);
      emit fader->faderMoved(id, p);
      last = p;
    }
    emit fader->faderSet(id, last);
  }

  // Presses band `band`'s marker, moves it by (dx, dy) in `steps` moves and releases it.
  void DragMarker(int band, int dx, int dy, int steps) {
    CResponseGraph* graph = window->graph();
    PixelPoint centre{};
    for (const GraphMarker& m : graph->Markers()) {
      if (m.band == band) centre = m.centre;
    }
    QPoint at(centre.x, centre.y);
    QTest::mousePress(graph, Qt::LeftButton, {}, at);
    for (int i = 1; i <= steps; ++i) {
      QTest::mouseMove(graph, at + QPoint(dx * i / steps, dy * i / steps));
    }
    QTest::mouseRelease(graph, Qt::LeftButton, {}, at + QPoint(dx, dy));
  }
};

}  // namespace km730s
