#pragma once
// The drop-down of a type selector: a frameless popup window holding one
// owner-drawn list with hot tracking. A click or key in the list chooses; the
// choice is abandoned when the pointer is outside the popup at that moment.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <vector>

namespace km730s {

class CTypeSelector;
class CPopupList;

class CPopupListBox : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kListId = 1125;

  explicit CPopupListBox(CPopupList* popup);

  // The item height is the font's cell height, as the font was made for.
  void SetItemFont(const QFont& font, int cellHeight);
  int AddString(const QString& text);
  int count() const { return static_cast<int>(items_.size()); }
  QString Text(int index) const;
  int itemHeight() const { return itemHeight_; }
  // -1 or an out-of-range index clears the selection.
  void SetCurSel(int index);
  int GetCurSel() const { return current_; }
  int confirmedIndex() const { return confirmed_; }
  void SetConfirmedIndex(int index) { confirmed_ = index; }
  // The item under a point of the list, or -1.
  int ItemAt(QPoint point) const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  struct Item {
    QString text;
    QColor textColour{255, 255, 255};
    QColor highlightColour{255, 255, 255};
  };

  CPopupList* popup_;
  std::vector<Item> items_;
  int current_ = -1;
  int confirmed_ = 0;
  int itemHeight_ = 12;
  QFont font_;
  QFont boldFont_;
};

class CPopupList : public QWidget {
  Q_OBJECT

 public:
  explicit CPopupList(CTypeSelector* owner);
  ~CPopupList() override;

  CPopupListBox* list() const { return list_; }
  CTypeSelector* owner() const { return owner_; }
  bool IsShown() const { return shown_; }
  void ShowAt(const QRect& screenRect);
  void HidePopup();
  // The list reported a selection change (click or key).
  void OnSelectionChosen();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  CTypeSelector* owner_;
  CPopupListBox* list_;
  bool shown_ = false;
};

}  // namespace km730s
