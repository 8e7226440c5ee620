#pragma once
// The About box: icon, "KM730S 1.0 " and OK.
#include <QDialog>

namespace km730s {

inline constexpr int kAboutIconSize = 48;  // logical pixels

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace km730s
