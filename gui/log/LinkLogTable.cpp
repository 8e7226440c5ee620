/*
 * Presents a DatagramLog to Qt views as a read-only table and keeps the views' row count in step
 * with it. Append gets a plan from the log first, then drops and adds entries inside matching
 * begin and end calls, while filtering and clearing reset the whole model. Cell texts are made on
 * demand from the log entries.
 */
#include "log/LinkLogTable.h"

#include <QColor>
#include <QFontDatabase>

namespace km730s {

namespace {

// headerData indexes this by section number, so the order must match the Column enum.
constexpr LinkText kColumnTitles[] = {LinkText::kLogColumnTime, LinkText::kLogColumnDirection, LinkText::kLogColumnPeer,
                                      LinkText::kLogColumnDatagram, LinkText::kLogColumnDecoded};
static_assert(std::size(kColumnTitles) == LinkLogTable::kColumnCount);

const QColor kSentColour(0x8f, 0xd6, 0xff);
const QColor kReceivedColour(0xb8, 0xf2, 0xc0);

}  // namespace

LinkLogTable::LinkLogTable(std::size_t capacity, QObject* parent) : QAbstractTableModel(parent), log_(capacity) {}

void LinkLogTable::Append(std::vector<LogEntry> batch) {
  if (batch.empty()) return;
  const DatagramLog::Plan plan = log_.PlanBatch(batch);
  // Row ranges are inclusive: three shown rows dropped means rows 0 to 2. If no dropped entry is
  // shown, the log still drops them but no row change is announced, as the range would be empty.
  if (plan.droppedShown > 0) beginRemoveRows({}, 0, static_cast<int>(plan.droppedShown) - 1);
  log_.DropOldest(plan.dropped);
  if (plan.droppedShown > 0) endRemoveRows();
  // Read after the drop, so it is the index behind the last remaining row. With 10 shown, 3
  // dropped and 2 added, the new rows are 7 and 8.
  const int first = static_cast<int>(log_.ShownCount());
  if (plan.addedShown > 0) beginInsertRows({}, first, first + static_cast<int>(plan.addedShown) - 1);
  log_.AppendAll(std::move(batch), plan.skipped);
  if (plan.addedShown > 0) endInsertRows();
}

void LinkLogTable::SetHideLevels(bool hide) {
  if (hide == log_.HideLevels()) return;
  beginResetModel();
  log_.SetHideLevels(hide);
  endResetModel();
}

void LinkLogTable::Clear() {
  beginResetModel();
  log_.Clear();
  endResetModel();
}

void LinkLogTable::SetLanguage(Language language) {
  language_ = language;
  emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
  // Of the cells, only the direction column takes its text from the language. Without rows there
  // is no valid index to report.
  if (rowCount() > 0) emit dataChanged(index(0, kDirection), index(rowCount() - 1, kDirection));
}

int LinkLogTable::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(log_.ShownCount());
}

int LinkLogTable::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant LinkLogTable::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const LogEntry& entry = log_.Shown(static_cast<std::size_t>(index.row()));
  const bool sent = entry.direction == DatagramDirection::kSent;
  if (role == Qt::ForegroundRole) return sent ? kSentColour : kReceivedColour;
  if (role == Qt::FontRole && index.column() == kDatagram) return QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  switch (index.column()) {
    case kTime:
      return QString::fromStdString(FormatLogTime(entry.time));
    case kDirection:
      return LinkTextOf(sent ? LinkText::kLogSent : LinkText::kLogReceived, language_);
    case kPeer:
      return QString::fromStdString(entry.peer.ToString());
    case kDatagram:
      // Latin-1 turns each byte into one character, so bytes outside ASCII still show, and the
      // explicit size keeps embedded zeros from ending the text.
      return QString::fromLatin1(entry.text.data(), static_cast<int>(entry.text.size()));
    case kDecoded:
      return QString::fromStdString(entry.decoded);
    default:
      return {};
  }
}

QVariant LinkLogTable::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) return {};
  return LinkTextOf(kColumnTitles[section], language_);
}

}  // namespace km730s
