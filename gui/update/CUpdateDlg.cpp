/*
 * Runs one firmware transfer at a time from a small dialog. A press of the button reserves the
 * link port, asks for an image, gives the port up again and starts the worker. The worker's
 * callbacks run on its thread and queue their reports to the interface thread, where the bar moves
 * and the result is shown. Each report carries its transfer's number, and one whose number is no
 * longer current is dropped.
 */
#include "update/CUpdateDlg.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLinearGradient>
#include <QPainter>
#include <QProgressBar>
#include <algorithm>

#include "controls/CSkinButton.h"
#include "controls/PanelStyle.h"
#include "controls/Skin.h"
#include "link/Frame.h"
#include "update/UpdateWorker.h"

namespace km730s {

namespace {

constexpr const char* kWarmingTitle = "Warming";
constexpr const char* kWinsockError = "Winsock error!";

constexpr QSize kDialogSize(360, 100);
constexpr QRect kButtonPlace(20, 20, 80, 20);
constexpr QRect kProgressPlace(20, 60, 320, 16);

}  // namespace

// Gives the chosen path, or an empty string on cancel, which OnUpdate takes as a cancelled choice.
QString CUpdateDlg::AskImageFile(QWidget* parent) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("bin Files (*.bin)"), QStringLiteral("All Files (*)")});
  dialog.setOption(QFileDialog::ReadOnly, false);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

CUpdateDlg::CUpdateDlg(UpdateDlgSetup setup, QWidget* parent)
    : QDialog(parent), setup_(std::move(setup)), worker_(std::make_unique<UpdateWorker>()) {
  // Filled in here so that OnUpdate can call the chooser without testing it.
  if (!setup_.openImageName) setup_.openImageName = &CUpdateDlg::AskImageFile;
  setWindowTitle(QStringLiteral("Update"));
  setWindowIcon(SkinIcon(kIconApp));
  setFixedSize(kDialogSize);

  updateButton_ = new CSkinButton(this);
  updateButton_->SetControlId(kIdUpdate);
  updateButton_->SetBitmaps(kButtonUnlit, kButtonLit, kButtonLit, kButtonUnlit, kButtonLit, kButtonLit);
  updateButton_->setGeometry(kButtonPlace);
  updateButton_->setText(QStringLiteral("Update"));
  connect(updateButton_, &QAbstractButton::clicked, this, &CUpdateDlg::OnUpdate);

  progress_ = new QProgressBar(this);
  progress_->setGeometry(kProgressPlace);
  // A range of 0 to 0 would make Qt show a busy bar, so an idle bar uses 0 to 1 with value 0.
  progress_->setRange(0, 1);
  progress_->setValue(0);
  progress_->setTextVisible(false);
  progress_->setStyleSheet(QString::fromLatin1(kPanelProgressStyle));
}

void CUpdateDlg::paintEvent(QPaintEvent*) {
  // The panel's dark brushed look, without the main window's recesses.
  QPainter painter(this);
  QLinearGradient shade(0, 0, 0, height());
  shade.setColorAt(0.0, QColor(0x23, 0x2a, 0x34));
  shade.setColorAt(1.0, QColor(0x12, 0x17, 0x1d));
  painter.fillRect(rect(), shade);
}

// Joins the worker while the members its callbacks reach through `this` still exist.
CUpdateDlg::~CUpdateDlg() { StopTransfer(); }

bool CUpdateDlg::Transferring() const { return worker_->Running(); }

bool CUpdateDlg::ReservePort() {
  // Lets go of a port still held from before, so that it cannot block the new bind.
  reservation_.Close();
  Ipv4 local{};
  if (!GetLocalAddress(local)) local = Ipv4{};  // the transfer reports the missing address
  return reservation_.Open(local, setup_.port);
}

void CUpdateDlg::OnUpdate() {
  // One transfer at a time: a press while one runs changes nothing.
  if (worker_->Running()) return;
  if (!ReservePort()) {
    Report(UpdateOutcome::kSocketError, QString::fromLatin1(kWinsockError));
    return;
  }
  const QString path = setup_.openImageName(this);
  if (path.isEmpty()) {
    // Without this the port would stay bound while the dialog sits idle.
    reservation_.Close();
    outcome_ = UpdateOutcome::kCancelledFile;
    emit updateFinished(outcome_);
    return;
  }
  StartTransfer(path);
}

void CUpdateDlg::StartTransfer(const QString& path) {
  Endpoint receiver;
  receiver.port = setup_.port;
  const bool addressOk = ParseIpv4(setup_.receiverAddress.toStdString(), receiver.address);
  // The transfer binds the port itself.
  reservation_.Close();
  if (!addressOk) {
    Report(UpdateOutcome::kFailed, QString::fromLatin1(kUpdateFailedText));
    return;
  }
  // Both callbacks capture this number. If transfer 1 is stopped, the counter becomes 2, and a
  // queued report that still carries 1 is ignored.
  const unsigned transfer = ++transfer_;
  progress_->setRange(0, 1);
  progress_->setValue(0);
  // Called on the worker's thread. Widgets may be touched on the interface thread only, hence the
  // queued call.
  auto progress = [this, transfer](uint32_t done, uint32_t blocks) {
    QMetaObject::invokeMethod(
        this,
        [this, transfer, done, blocks] {
          ShowBlockProgress(transfer, static_cast<int>(done), static_cast<int>(blocks));
        },
        Qt::QueuedConnection);
  };
  auto finished = [this, transfer](const UpdateResult& result) {
    // The result is a local of the worker's thread, so the queued call gets its own copies of the
    // text and the flag.
    const QString reply = QString::fromStdString(result.replyText);
    const bool ok = result.ok;
    QMetaObject::invokeMethod(
        this, [this, transfer, ok, reply] { FinishTransfer(transfer, ok, reply); }, Qt::QueuedConnection);
  };
  worker_->Start(path.toStdString(), receiver, std::move(progress), std::move(finished));
}

void CUpdateDlg::ShowBlockProgress(unsigned transfer, int blocksSent, int blocks) {
  if (transfer != transfer_) return;
  // At least 1, so that a count of 0 blocks does not turn into the busy bar. A report of 5 out of
  // 3 blocks is held at 3.
  progress_->setRange(0, std::max(blocks, 1));
  progress_->setValue(std::clamp(blocksSent, 0, std::max(blocks, 1)));
}

void CUpdateDlg::FinishTransfer(unsigned transfer, bool succeeded, const QString& replyText) {
  if (transfer != transfer_) return;
  // The report is sent before the worker clears its running flag. Joining first means a new
  // transfer can be started as soon as updateFinished is emitted.
  worker_->Join();
  if (succeeded) {
    Report(UpdateOutcome::kSucceeded, QString::fromLatin1(kUpdateSucceededText));
    return;
  }
  // A receiver that refused the image says why in its end reply.
  if (!replyText.isEmpty() && setup_.hooks.message) {
    setup_.hooks.message(this, QString::fromLatin1(kWarmingTitle), replyText);
  }
  // After a refusal this is the second message: the receiver's reason comes first, then the
  // general failure text.
  Report(UpdateOutcome::kFailed, QString::fromLatin1(kUpdateFailedText));
}

void CUpdateDlg::Report(UpdateOutcome outcome, const QString& text) {
  // Stored before the message and the signal, so that a slot reading Outcome() sees the new value.
  outcome_ = outcome;
  if (setup_.hooks.message) setup_.hooks.message(this, QString::fromLatin1(kWarmingTitle), text);
  emit updateFinished(outcome);
}

void CUpdateDlg::StopTransfer() {
  // The new number makes reports already waiting in the event queue stale; stopping the worker
  // alone would not remove those.
  ++transfer_;
  worker_->Stop();
  reservation_.Close();
}

void CUpdateDlg::done(int result) {
  // Accepting and rejecting the dialog both end here, so the worker is joined before the dialog
  // finishes. Closing may come through twice, and the second time there is no thread left to join.
  StopTransfer();
  QDialog::done(result);
}

void CUpdateDlg::closeEvent(QCloseEvent* event) {
  StopTransfer();
  QDialog::closeEvent(event);
}

}  // namespace km730s
