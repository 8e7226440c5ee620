#pragma once
// The update dialog: binds its own socket to the link port, asks for a ".bin"
// image and transfers it to the receiver on a worker thread, the progress bar
// moving block by block. A second Update press during a transfer is ignored;
// closing the dialog cancels the transfer and joins the worker first.
#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/DialogHooks.h"
#include "link/UdpSocket.h"

class QProgressBar;

namespace km730s {

class CSkinButton;
class UpdateWorker;

struct UpdateDlgSetup {
  QString receiverAddress = kDefaultReceiverAddress;  // the receiver address text
  uint16_t port = kDefaultLinkPort;                   // bound and destination
  DialogHooks hooks = DialogHooks::Standard();        // its message boxes
  // Asks for the image; an empty string when cancelled. Empty: the file
  // dialog with the filter "bin Files (*.bin)".
  std::function<QString(QWidget* parent)> openImageName;
};

// How the last Update press ended.
enum class UpdateOutcome : int {
  kNone,           // no transfer finished yet
  kSocketError,    // the port could not be bound: "Winsock error!"
  kCancelledFile,  // the file dialog was cancelled
  kSucceeded,      // "Update successfully"
  kFailed,         // "update fail"
};

class CUpdateDlg : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kIdUpdate = 1142;
  static constexpr int kIdProgress = 1156;

  explicit CUpdateDlg(UpdateDlgSetup setup = {}, QWidget* parent = nullptr);
  ~CUpdateDlg() override;

  UpdateOutcome Outcome() const { return outcome_; }
  bool Transferring() const;

  // The standard image file dialog.
  static QString AskImageFile(QWidget* parent);

  // For tests and screenshots.
  QProgressBar* Progress() const { return progress_; }
  CSkinButton* UpdateButton() const { return updateButton_; }

 signals:
  // After the result message of a transfer (or of a failed bind) was shown.
  void updateFinished(km730s::UpdateOutcome outcome);

 public slots:
  void OnUpdate();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void done(int result) override;

 private:
  bool ReservePort();
  void StartTransfer(const QString& path);
  void ShowBlockProgress(unsigned transfer, int blocksSent, int blocks);
  void FinishTransfer(unsigned transfer, bool succeeded, const QString& replyText);
  void StopTransfer();
  void Report(UpdateOutcome outcome, const QString& text);

  UpdateDlgSetup setup_;
  UpdateOutcome outcome_ = UpdateOutcome::kNone;
  std::unique_ptr<UpdateWorker> worker_;
  // Holds the link port from the Update press until the transfer binds it,
  // so the file dialog is not shown when the port is taken.
  UdpSocket reservation_;
  // Reports of a transfer that was stopped are recognised and dropped.
  unsigned transfer_ = 0;
  CSkinButton* updateButton_ = nullptr;
  QProgressBar* progress_ = nullptr;
};

}  // namespace km730s
