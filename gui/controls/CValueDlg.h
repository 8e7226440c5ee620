#pragma once
// The small modal "Value" dialog in which a number is typed for a value button.
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>

class QLineEdit;

namespace km730s {

class CValueDlg : public QDialog {
  Q_OBJECT

 public:
  // Test hooks, so window tests never wait on a modal dialog. When `answer`
  // is set it replaces exec(): it is given the text the edit box shows and
  // returns the typed text (OK) or none (Cancel); it is asked again after a
  // refused entry, as the dialog stays open. When `prompt` is set it replaces
  // the message box that asks for a number.
  static std::function<std::optional<QString>(const QString& shown)> answer;
  static std::function<void(const QString& text)> prompt;

  static constexpr const char* kNumberRequired = "Please enter a number.";

  explicit CValueDlg(QWidget* parent = nullptr);

  // Shows `number` and runs the dialog; the accepted number, or none on Cancel.
  std::optional<double> Run(double number);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnOk();
  static void TellNumberRequired(QWidget* parent);

  QLineEdit* edit_ = nullptr;
  double number_ = 0.0;
};

}  // namespace km730s
