/*
 * Edits an IPv4 address as four line edits kept left to right in fields_, which SetAddress fills
 * and Address reads in the same order.
 */
#include "app/CAddressEdit.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>

namespace km730s {

CAddressEdit::CAddressEdit(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->setSpacing(0);
  setAutoFillBackground(true);
  QPalette pal = palette();
  // The white background joins the frameless fields and the dots into one box.
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) {
      auto* dot = new QLabel(QStringLiteral("."), this);
      dot->setAlignment(Qt::AlignCenter);
      layout->addWidget(dot);
    }
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setValidator(new QIntValidator(0, 255, field));
    field->setMaxLength(3);
    layout->addWidget(field, 1);
    fields_[i] = field;
  }
}

void CAddressEdit::SetAddress(const Ipv4& address) {
  for (std::size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(QString::number(address[i]));
}

Ipv4 CAddressEdit::Address() const {
  Ipv4 address{};
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const int value = fields_[i]->text().toInt();
    // Empty text converts to 0, and the clamp keeps the cast within a byte: 300 would become 255
    // instead of wrapping to 44.
    address[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  }
  return address;
}

}  // namespace km730s
