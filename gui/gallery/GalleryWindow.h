#pragma once
// One window with every control of the panel in every state it can show, on
// the panel's own background, for judging the skin and the controls together.
#include <QImage>
#include <QWidget>
#include <array>
#include <functional>
#include <vector>

#include "eq/BandParams.h"

class QLabel;

namespace km730s {

class CResponseGraph;

class GalleryWindow : public QWidget {
  Q_OBJECT

 public:
  explicit GalleryWindow(QWidget* parent = nullptr);

  // Puts hover, press and drag states on the controls that show them; they
  // come from pointer events, so they are made with synthetic ones.
  void ApplyShowcaseStates();
  // The window as shown, with open popups drawn in where they sit.
  QImage Snapshot();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void AddCaption(const QString& text, QPoint at);
  void BuildValueButtons(QPoint origin);
  void BuildSkinButtons(QPoint origin);
  void BuildFaders(QPoint origin);
  void BuildChannelStrip(QPoint origin, const QString& name, int position, int level);
  void BuildSelectorsAndLabels(QPoint origin);
  void BuildSlots(QPoint origin);
  void BuildGraph(QPoint origin);
  void RecomputeCurve();
  void Report(const QString& text);

  struct Caption {
    QString text;
    QPoint at;
  };
  std::vector<Caption> captions_;
  std::vector<QRect> bays_;                      // shallow recesses behind the sections
  std::vector<std::function<void()>> showcase_;  // run by ApplyShowcaseStates
  std::vector<QWidget*> popupOwners_;
  std::array<BandParams, kBands> bands_{};
  CResponseGraph* graph_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace km730s
