#pragma once
// The link log's rows for a table view: time, direction, peer, the datagram
// and its meaning, over a DatagramLog that keeps the last 10,000.
#include <QAbstractTableModel>
#include <vector>

#include "app/PanelTexts.h"
#include "link/DatagramLog.h"

namespace km730s {

class LinkLogTable : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column : int { kTime, kDirection, kPeer, kDatagram, kDecoded, kColumnCount };

  explicit LinkLogTable(std::size_t capacity = DatagramLog::kDefaultCapacity, QObject* parent = nullptr);

  // Adds a batch, oldest first, telling the views which rows go and come.
  void Append(std::vector<LogEntry> batch);
  void SetHideLevels(bool hide);
  void Clear();
  void SetLanguage(Language language);

  const DatagramLog& log() const { return log_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  DatagramLog log_;
  Language language_ = Language::kEnglish;
};

}  // namespace km730s
