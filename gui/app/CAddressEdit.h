#pragma once
// The receiver address field: four 0..255 numbers, first octet on the left.
#include <QWidget>
#include <array>

#include "link/UdpSocket.h"

class QLineEdit;

namespace km730s {

class CAddressEdit : public QWidget {
  Q_OBJECT

 public:
  explicit CAddressEdit(QWidget* parent = nullptr);

  void SetAddress(const Ipv4& address);
  // Empty fields count as 0.
  Ipv4 Address() const;

 private:
  std::array<QLineEdit*, 4> fields_{};
};

}  // namespace km730s
