#pragma once
// The About box: icon, "KM730S 1.0 " and OK.
#include <QDialog>

namespace km730s {

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace km730s
