#include "app/CPanelDlg.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPainter>

#include "app/CAboutDlg.h"
#include "app/CAddressEdit.h"
#include "app/PanelSettings.h"
#include "controls/CSkinButton.h"
#include "controls/Skin.h"
#include "eq/PresetFile.h"
#include "link/CommandSequences.h"
#include "link/Frame.h"

namespace km730s {

namespace {

// The client area: the background picture tiled from the top-left corner.
class PanelClient : public QWidget {
 public:
  explicit PanelClient(QWidget* parent) : QWidget(parent) {
    setFixedSize(CPanelDlg::kClientWidth, CPanelDlg::kClientHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QPixmap tile = SkinPixmap(kMainBackground, devicePixelRatioF());
    if (tile.isNull()) {
      painter.fillRect(rect(), palette().window());
      return;
    }
    painter.drawTiledPixmap(rect(), tile);
  }
};

constexpr int kClosePauseMs = 300;  // after the link has stopped

}  // namespace

CPanelDlg::CPanelDlg(PanelSettings& settings, PanelOptions options, Language language, QWidget* parent)
    : QMainWindow(parent),
      settings_(settings),
      options_(std::move(options)),
      language_(language),
      receiverAddress_(options_.receiver),
      linkPort_(options_.port) {
  setWindowTitle(QStringLiteral("Tarnovel ClearEQ"));
  setWindowIcon(QIcon(SkinPixmap(kIconApp)));
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  client_ = new PanelClient(this);
  setCentralWidget(client_);
  CreateMenus();

  // Start-up order: the stored view, the factory presets, the numbered
  // reference files, the controls, the view, the texts, the timer.
  model_.channelSelection = settings_.ReadChannelSelection();
  shownPreset_ = 0;
  selectedGraphPoint_ = 0;
  model_.InitFactoryPresets();
  LoadReferenceFiles(model_, ReferenceFolders(QCoreApplication::applicationDirPath().toStdString()));
  model_.SyncFromReference();

  CreateControls();
  CreateEditMenus();
  SelectChannelView(model_.channelSelection, false);
  ApplyLanguage(language_);

  qApp->installEventFilter(this);
  linkTimer_.setInterval(kTimerPeriodMs);
  connect(&linkTimer_, &QTimer::timeout, this, &CPanelDlg::OnLinkTimer);
  linkTimer_.start();
  ConnectLinkHandlers();
  if (options_.connectAtStart) QTimer::singleShot(kTimerPeriodMs, this, &CPanelDlg::StartupConnect);

  layout()->setSizeConstraint(QLayout::SetFixedSize);
  adjustSize();
}

CPanelDlg::~CPanelDlg() {
  qApp->removeEventFilter(this);
  if (linkCloser_.joinable()) linkCloser_.join();
  link_.reset();  // joins the link's threads before the bridge goes
}

QWidget* CPanelDlg::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

QAction* CPanelDlg::MenuAction(int command) const {
  const auto it = actions_.find(command);
  return it == actions_.end() ? nullptr : it->second;
}

bool CPanelDlg::OpenLink(const Ipv4& receiver) {
  if (!link_) link_ = std::make_unique<Link>(bridge_, linkClock_);
  model_.link.deviceAddress = 1;
  model_.link.connectRetries = 0;
  address_->SetAddress(receiver);
  const Ipv4 bind = options_.local.value_or(Ipv4{0, 0, 0, 0});
  return link_->Open(receiver, bind, linkPort_);
}

bool CPanelDlg::IsConnected() const { return link_ && link_->IsConnected(); }

void CPanelDlg::Send(CommandList commands) {
  if (!IsConnected() || commands.empty()) return;
  link_->Enqueue(std::move(commands));
}

void CPanelDlg::ShowLevel(int segments, int meter) {
  if (meter < 1 || meter > kChannels) return;
  auto& column = meters_[meter - 1];
  // Segment 0 is the top one; levels light from the bottom.
  for (int i = 0; i < panel_id::kMeterSegments; ++i) {
    column[i]->SetCheck(panel_id::kMeterSegments - i <= segments ? 1 : 0);
  }
}

void CPanelDlg::SetConnectionIndicator(bool lit) {
  connection_->SetCheck(lit ? 1 : 0);
  connection_->setText(ConnectionText(lit, language_));
}

void CPanelDlg::OnLinkTimer() {
  // A link being closed is no longer supervised.
  if (link_ && !closing_) link_->Tick();
}

void CPanelDlg::ShowAbout() {
  CAboutDlg about(this);
  // Through the hooks like every modal dialog of the window, so tests answer it.
  if (hooks_.runDialog) {
    hooks_.runDialog(about);
  } else {
    about.exec();
  }
}

void CPanelDlg::OnExit() {
  closeDone_ = true;
  close();
}

void CPanelDlg::closeEvent(QCloseEvent* event) {
  if (closeDone_) {
    linkTimer_.stop();
    event->accept();
    emit closeFinished();
    return;
  }
  event->ignore();
  if (!closing_) RunCloseSequence();
}

void CPanelDlg::RunCloseSequence() {
  closing_ = true;
  hide();
  auto finish = [this] {
    QTimer::singleShot(kClosePauseMs, this, [this] {
      closeDone_ = true;
      close();
    });
  };
  if (!link_) {
    finish();
    return;
  }
  // The link's close sends "00" while connected and waits for it, behind any
  // band command still waiting for its acknowledgement; that wait runs on a
  // helper so the UI thread never waits on the network.
  linkCloser_ = std::thread([this, finish] {
    link_->Close();
    QMetaObject::invokeMethod(this, finish, Qt::QueuedConnection);
  });
}

bool CPanelDlg::eventFilter(QObject* watched, QEvent* event) {
  // Enter and Escape never reach a control of this window, so neither closes it.
  if (event->type() == QEvent::KeyPress) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace km730s
