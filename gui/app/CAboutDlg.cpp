/*
 * Builds the version box entirely in its constructor, with the icon and version text in a row
 * above an OK button that accepts the dialog.
 */
#include "app/CAboutDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Version.h"
#include "controls/Skin.h"

namespace km730s {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("About KM730S"));
  auto* icon = new QLabel(this);
  // The skin's icon is 256 px: a small box shows it at 48.
  const qreal ratio = devicePixelRatioF();
  QPixmap pixmap =
      SkinPixmap(kIconApp, ratio)
          .scaled(QSize(kAboutIconSize, kAboutIconSize) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // At a ratio of 2 the picture is 96 device pixels wide, and this makes the label draw it at 48
  // logical ones.
  pixmap.setDevicePixelRatio(ratio);
  icon->setPixmap(pixmap);
  auto* text = new QLabel(QStringLiteral("KM730S %1 ").arg(QString::fromLatin1(kVersion)), this);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  auto* row = new QHBoxLayout;
  row->addWidget(icon);
  row->addWidget(text, 1);
  auto* column = new QVBoxLayout(this);
  column->addLayout(row);
  column->addWidget(ok, 0, Qt::AlignRight);
  // Comes last because the hint must cover the finished layout.
  setFixedSize(sizeHint());
}

}  // namespace km730s
