#pragma once
// A caption label: white text over what the window shows behind it, or over a
// fill colour and an optional bitmap.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include "controls/SkinImages.h"

namespace km730s {

class CTipLabel : public QWidget {
  Q_OBJECT

 public:
  explicit CTipLabel(QWidget* parent = nullptr);

  void SetControlId(int id) { controlId_ = id; }
  int controlId() const { return controlId_; }

  // Safe to call from any thread.
  void SetText(const QString& text);
  QString text() const { return text_; }
  void SetTransparent(bool on);
  bool IsTransparent() const { return transparent_; }
  // A background image; the label takes its size.
  void SetBitmap(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  SkinImages images_;
  int controlId_ = 0;
  QString text_;
  int bitmap_ = 0;
  QColor textColour_{255, 255, 255};
  QColor fillColour_{128, 64, 0};
  bool transparent_ = true;
  QFont font_;
};

}  // namespace km730s
