#include "app/CAboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "controls/Skin.h"

namespace km730s {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About KM730S"));
  auto* icon = new QLabel(this);
  icon->setPixmap(SkinPixmap(kIconApp, devicePixelRatioF()));
  auto* text = new QLabel(QStringLiteral("KM730S 1.0 "), this);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addWidget(text, 1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addWidget(ok, 0, Qt::AlignRight);
  setFixedSize(sizeHint());
}

}  // namespace km730s
