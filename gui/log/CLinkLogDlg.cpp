/*
 * Shows link datagrams in a table that is filled in batches by a timer. While the window is
 * visible, each tick runs Drain, which takes the waiting batch from the feed and either appends it
 * to the table model or, during a pause, parks it in held_. Resuming moves the parked rows into
 * the table, and the count label is rewritten after each such change. Build has to run before
 * SetLanguage, which writes texts into the widgets Build creates.
 */
#include "log/CLinkLogDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

#include "log/LinkLogTable.h"

namespace km730s {

namespace {

// The panel's dark colours, as the search list has them.
constexpr const char* kStyle =
    "QDialog { background: #141b22; }"
    "QTableView { background: #0b1218; color: #e6eef2; gridline-color: #24303a; border: 1px solid #2a3642;"
    " selection-background-color: #0d858a; selection-color: white; }"
    "QHeaderView::section { background: #1b222c; color: #cfd8de; border: none;"
    " border-right: 1px solid #2a3642; border-bottom: 1px solid #2a3642; padding: 2px 4px; }"
    "QCheckBox, QLabel { color: #cfd8de; }"
    "QPushButton { background: #1f2a35; color: #e6eef2; border: 1px solid #33424f; padding: 3px 10px; }"
    "QPushButton:checked { background: #0d858a; }";

// Widths in the model's column order from time to datagram. The decoded column has no entry
// because it stretches over the remaining space.
constexpr int kColumnWidths[] = {90, 70, 125, 270};
constexpr QSize kStartSize(1120, 460);

}  // namespace

// A capacity of 0 becomes 1, and that corrected value limits the feed, the table and held_ alike.
// feed_ is initialised from capacity_, so capacity_ must stay declared before it in the class.
CLinkLogDlg::CLinkLogDlg(Language language, QWidget* parent, std::size_t capacity)
    : QDialog(parent), language_(language), capacity_(capacity == 0 ? 1 : capacity), feed_(capacity_) {
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
  setModal(false);
  setStyleSheet(QString::fromLatin1(kStyle));
  Build();
  SetLanguage(language_);
  resize(kStartSize);
  drainTimer_.setInterval(kDrainIntervalMs);
  connect(&drainTimer_, &QTimer::timeout, this, &CLinkLogDlg::Drain);
}

CLinkLogDlg::~CLinkLogDlg() = default;

void CLinkLogDlg::Build() {
  table_ = new LinkLogTable(capacity_, this);
  view_ = new QTableView(this);
  // The model is set before the column widths, since a header without a model has no sections to
  // size.
  view_->setModel(table_);
  view_->setObjectName(QStringLiteral("linkLogView"));
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setDefaultSectionSize(18);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  view_->setShowGrid(false);
  view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  for (int column = 0; column < static_cast<int>(std::size(kColumnWidths)); ++column) {
    view_->setColumnWidth(column, kColumnWidths[column]);
  }
  view_->horizontalHeader()->setStretchLastSection(true);

  hideLevels_ = new QCheckBox(this);
  // The filter change resets the model, so the view is sent to the newest row afterwards, even if
  // the user had scrolled up.
  connect(hideLevels_, &QCheckBox::toggled, this, [this](bool hide) {
    table_->SetHideLevels(hide);
    view_->scrollToBottom();
    ShowCount();
  });
  pause_ = new QPushButton(this);
  pause_->setCheckable(true);
  // toggled fires for clicks and for setChecked, so both ways of pausing end in SetPaused.
  connect(pause_, &QPushButton::toggled, this, &CLinkLogDlg::SetPaused);
  save_ = new QPushButton(this);
  connect(save_, &QPushButton::clicked, this, &CLinkLogDlg::SaveAsText);
  clear_ = new QPushButton(this);
  connect(clear_, &QPushButton::clicked, this, [this] {
    table_->Clear();
    // Without this, rows parked during a pause would reappear on resume. Datagrams still waiting
    // in the feed are not cleared and arrive with the next Drain.
    held_.clear();
    ShowCount();
  });
  count_ = new QLabel(this);

  auto* bar = new QHBoxLayout;
  bar->addWidget(hideLevels_);
  bar->addWidget(pause_);
  bar->addWidget(save_);
  bar->addWidget(clear_);
  bar->addStretch(1);
  bar->addWidget(count_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(bar);
  layout->addWidget(view_, 1);
}

void CLinkLogDlg::SetLanguage(Language language) {
  language_ = language;
  setWindowTitle(LinkTextOf(LinkText::kLogTitle, language));
  hideLevels_->setText(LinkTextOf(LinkText::kLogHideLevels, language));
  pause_->setText(LinkTextOf(LinkText::kLogPause, language));
  save_->setText(LinkTextOf(LinkText::kLogSave, language));
  clear_->setText(LinkTextOf(LinkText::kLogClear, language));
  table_->SetLanguage(language);
  ShowCount();
}

void CLinkLogDlg::Drain() {
  std::vector<LogEntry> batch = feed_.Take();
  if (batch.empty()) return;
  if (paused_) {
    // The rows stand still while paused; what arrives waits, the newest kept.
    for (LogEntry& entry : batch) held_.push_back(std::move(entry));
    // With a capacity of 100 and 130 held entries, the first 30 are erased. The size test also
    // keeps the subtraction from reaching before begin().
    if (held_.size() > capacity_) held_.erase(held_.begin(), held_.end() - static_cast<std::ptrdiff_t>(capacity_));
    ShowCount();
    return;
  }
  AddToTable(std::move(batch));
}

void CLinkLogDlg::AddToTable(std::vector<LogEntry> batch) {
  // Follow the newest row unless the user has scrolled up to read.
  const QScrollBar* bar = view_->verticalScrollBar();
  // Measured before the append, because new rows can raise the maximum and the old position would
  // then no longer count as the end. A table too short to scroll has value and maximum equal, so
  // it follows too.
  const bool atEnd = bar->value() >= bar->maximum();
  table_->Append(std::move(batch));
  if (atEnd) view_->scrollToBottom();
  ShowCount();
}

void CLinkLogDlg::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  // setChecked emits toggled, which calls this method again. paused_ is already updated, so the
  // nested call returns at the first test.
  if (pause_->isChecked() != paused) pause_->setChecked(paused);
  if (!paused) {
    std::vector<LogEntry> held;
    // The swap leaves held_ empty for the next pause. If nothing was held, the table ignores the
    // empty batch.
    held.swap(held_);
    AddToTable(std::move(held));
  }
  ShowCount();
}

void CLinkLogDlg::ShowCount() {
  QString text = LinkTextOf(LinkText::kLogCount, language_).arg(table_->log().ShownCount()).arg(table_->log().Count());
  if (paused_) text += QStringLiteral("; ") + LinkTextOf(LinkText::kLogPaused, language_).arg(held_.size());
  count_->setText(text);
}

void CLinkLogDlg::SaveAsText() {
  const QString title = LinkTextOf(LinkText::kLogSaveTitle, language_);
  const QString name = saveName_ ? saveName_(this)
                                 : QFileDialog::getSaveFileName(this, title, QStringLiteral("link-log.txt"),
                                                                QStringLiteral("Text (*.txt);;All Files (*)"));
  if (name.isEmpty()) return;
  QSaveFile file(name);
  // The text comes from the table's log, so entries still parked in held_ are not written.
  const std::string text = table_->log().ShownText();
  // QSaveFile replaces the target only in commit, so a failed open or a short write leaves an
  // existing file as it was.
  const bool written = file.open(QIODevice::WriteOnly | QIODevice::Text) &&
                       file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) &&
                       file.commit();
  if (written) return;
  const QString failure = LinkTextOf(LinkText::kLogSaveFailed, language_).arg(name);
  if (message_) {
    message_(this, title, failure);
  } else {
    QMessageBox::warning(this, title, failure);
  }
}

void CLinkLogDlg::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  drainTimer_.start();
  emit shownChanged(true);
}

void CLinkLogDlg::hideEvent(QHideEvent* event) {
  QDialog::hideEvent(event);
  drainTimer_.stop();
  // The signal goes out before the last Drain, so datagrams that arrive while directly connected
  // slots run are taken as well.
  emit shownChanged(false);
  // What came in after the last tick is kept, not thrown away.
  Drain();
}

}  // namespace km730s
