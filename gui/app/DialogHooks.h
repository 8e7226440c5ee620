#pragma once
// The modal dialogs the main window opens, behind replaceable functions, so
// window tests answer them instead of waiting on a person.
#include <QString>
#include <functional>

class QDialog;
class QMenu;
class QWidget;

namespace km730s {

struct DialogHooks {
  // A file name, or an empty string when the user cancels.
  std::function<QString(QWidget* parent)> openFileName;
  std::function<QString(QWidget* parent)> saveFileName;
  // An information / error box with a title and text.
  std::function<void(QWidget* parent, const QString& title, const QString& text)> message;
  // Runs a modal dialog (search, update) to its end and returns its result
  // code; tests drive the dialog here and close it themselves.
  std::function<int(QDialog& dialog)> runDialog;
  // The firmware image of the update dialog; empty: its own file dialog.
  std::function<QString(QWidget* parent)> openImageName;
  // The equalizer file to import from or export to, or empty; null: nothing is asked.
  std::function<QString(QWidget* parent, bool exporting, const QString& title, const QString& filters)> eqFileName;
  // Runs a context menu; null: at the pointer.
  std::function<void(QMenu& menu)> runMenu;

  // The real dialogs: QFileDialog with "Dat Files (*.dat)" and QMessageBox.
  static DialogHooks Standard();
};

}  // namespace km730s
