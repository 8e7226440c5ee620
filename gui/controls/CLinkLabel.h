#pragma once
// A hyperlink label: blue text that turns red under the pointer, shows its
// target as a tooltip and opens it in the desktop's browser when clicked.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <functional>

namespace km730s {

class CLinkLabel : public QWidget {
  Q_OBJECT

 public:
  // Opens a target; true on success. The default uses QDesktopServices.
  using Opener = std::function<bool(const QString& target)>;
  // Test hook: when set, replaces the error message box.
  static std::function<void(const QString& text)> errorBox;
  // The code reported when the desktop cannot open the target: there is no
  // application for it.
  static constexpr int kNoAssociation = 31;

  explicit CLinkLabel(QWidget* parent = nullptr);

  void SetControlId(int id) { controlId_ = id; }
  int controlId() const { return controlId_; }

  // The shown text; empty shows the target. An empty target takes the text.
  void SetText(const QString& text);
  QString text() const { return text_; }
  void SetURL(const QString& target);
  QString url() const { return target_; }
  // -1 underlined while the pointer is over it, 0 never, 1 always.
  void SetUnderline(int mode);
  int underlineMode() const { return underline_; }
  // How fitting to the text keeps the label in place (left, centre, right;
  // top or vertical centre).
  void SetAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
  void SetOpener(Opener opener) { opener_ = std::move(opener); }

  bool IsOver() const { return over_; }
  bool IsVisited() const { return visited_; }
  QColor TextColour() const;
  bool IsUnderlined() const;

  // "Unable to open hyperlink:\n\n" and the text for a result code.
  static QString ErrorText(int code);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void FitToText();
  void Open();

  int controlId_ = 0;
  QString text_;
  QString target_;
  QColor linkColour_{0, 0, 238};
  QColor visitedColour_{85, 26, 139};
  QColor hoverColour_{255, 0, 0};
  bool over_ = false;
  bool visited_ = false;
  int underline_ = -1;
  bool adjustToFit_ = true;
  Qt::Alignment alignment_ = Qt::AlignLeft | Qt::AlignTop;
  Opener opener_;
};

}  // namespace km730s
