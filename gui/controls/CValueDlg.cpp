/*
 * Asks for one number in a modal dialog and hands it back through Run. OnOk parses the text and,
 * on success, stores the result in number_ before closing, which is where Run picks it up after
 * exec(). A refused entry brings up a message and leaves the dialog open. The two static hooks,
 * shared by all instances, take the place of exec() and the message box when set.
 */
#include "controls/CValueDlg.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include "controls/ValueStepper.h"

namespace km730s {

std::function<std::optional<QString>(const QString&)> CValueDlg::answer;
std::function<void(const QString&)> CValueDlg::prompt;

CValueDlg::CValueDlg(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Value"));
  QFont dialogFont(QStringLiteral("Arial"));
  dialogFont.setPointSize(10);
  setFont(dialogFont);
  // The template's 145 x 69 dialog units at Arial 10 point.
  setFixedSize(254, 138);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setGeometry(12, 84, 88, 28);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setGeometry(144, 84, 88, 28);
  // Enter must not end the dialog, so no button is a default button.
  ok->setAutoDefault(false);
  cancel->setAutoDefault(false);
  auto* label = new QLabel(QStringLiteral("Value"), this);
  label->setGeometry(52, 36, 50, 20);
  edit_ = new QLineEdit(this);
  edit_->setGeometry(114, 34, 70, 24);
  edit_->setFocus();

  connect(ok, &QPushButton::clicked, this, &CValueDlg::OnOk);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<double> CValueDlg::Run(double number) {
  number_ = number;
  QString shown = QString::fromStdString(FormatDialogNumber(number));
  if (answer) {
    // Behaves like the open dialog: an entry that does not parse is offered again as typed, and
    // the loop ends only on a number or on none.
    for (;;) {
      const std::optional<QString> typed = answer(shown);
      if (!typed) return std::nullopt;
      if (const auto parsed = ParseDialogNumber(typed->toStdString())) return parsed;
      TellNumberRequired(this);
      shown = *typed;
    }
  }
  edit_->setText(shown);
  edit_->selectAll();
  if (exec() != QDialog::Accepted) return std::nullopt;
  return number_;
}

void CValueDlg::OnOk() {
  const std::optional<double> parsed = ParseDialogNumber(edit_->text().toStdString());
  if (!parsed) {
    TellNumberRequired(this);
    edit_->setFocus();
    return;
  }
  number_ = *parsed;
  accept();
}

void CValueDlg::TellNumberRequired(QWidget* parent) {
  const QString text = QString::fromLatin1(kNumberRequired);
  if (prompt) {
    prompt(text);
    return;
  }
  QMessageBox::warning(parent, QApplication::applicationDisplayName(), text);
}

void CValueDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    // QDialog would reject on Escape and click a default button on Enter, so these keys must not
    // reach it.
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      event->accept();  // only OK, Cancel and the close box end the dialog
      return;
    default:
      QDialog::keyPressEvent(event);
  }
}

}  // namespace km730s
