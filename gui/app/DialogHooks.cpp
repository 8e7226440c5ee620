/*
 * Supplies the real dialogs behind the hooks that the window calls. Standard fills the functions
 * that have a dialog here and leaves openImageName and runMenu empty, which callers take as a sign
 * to use their own default.
 */
#include "app/DialogHooks.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace km730s {

namespace {

QString AskFileName(QWidget* parent, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(mode);
  dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters({QStringLiteral("Dat Files (*.dat)"), QStringLiteral("All Files (*)")});
  // Added by the dialog when the typed name has no suffix: "hall" comes back as "hall.dat".
  dialog.setDefaultSuffix(QStringLiteral("dat"));
  dialog.setOption(QFileDialog::ReadOnly, false);
  // Overwriting is confirmed: QFileDialog asks unless DontConfirmOverwrite is set.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
  // Cancelling and an empty selection both give an empty name, which callers treat as nothing
  // chosen.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace

DialogHooks DialogHooks::Standard() {
  DialogHooks hooks;
  hooks.openFileName = [](QWidget* parent) { return AskFileName(parent, QFileDialog::AcceptOpen); };
  hooks.saveFileName = [](QWidget* parent) { return AskFileName(parent, QFileDialog::AcceptSave); };
  hooks.message = [](QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::information(parent, title, text);
  };
  hooks.runDialog = [](QDialog& dialog) { return dialog.exec(); };
  // Title and filters come from the caller, already in the window's language.
  hooks.eqFileName = [](QWidget* parent, bool exporting, const QString& title, const QString& filters) {
    return exporting ? QFileDialog::getSaveFileName(parent, title, QString(), filters)
                     : QFileDialog::getOpenFileName(parent, title, QString(), filters);
  };
  return hooks;
}

}  // namespace km730s
