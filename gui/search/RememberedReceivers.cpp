/*
 * Keeps the remembered list newest first, with one row per address and a bounded length. One
 * function puts a row in front, the other rebuilds a list from stored rows.
 */
#include "search/RememberedReceivers.h"

#include <algorithm>

#include "link/Frame.h"
#include "link/UdpSocket.h"

namespace km730s {
namespace {

constexpr std::size_t kTextLength = 7;  // name and model
constexpr std::size_t kPortLength = 5;

}  // namespace

void RememberReceiver(std::vector<DeviceEntry>& list, DeviceEntry entry) {
  const auto old =
      std::find_if(list.begin(), list.end(), [&](const DeviceEntry& e) { return e.address == entry.address; });
  if (old != list.end()) {
    if (entry.name.empty() && entry.model.empty()) {
      entry.name = old->name;
      entry.model = old->model;
    }
    // Erasing invalidates `old`, so its name and model are taken before this.
    list.erase(old);
  }
  list.insert(list.begin(), std::move(entry));
  if (list.size() > kMaxRememberedReceivers) list.resize(kMaxRememberedReceivers);
}

std::vector<DeviceEntry> SanitizeRemembered(const std::vector<DeviceEntry>& stored) {
  std::vector<DeviceEntry> list;
  for (const DeviceEntry& row : stored) {
    if (list.size() >= kMaxRememberedReceivers) break;
    Ipv4 octets{};
    if (!ParseIpv4(row.address, octets)) continue;
    // The address is written back from the parsed octets, so the duplicate test below compares one
    // text form.
    DeviceEntry clean{Endpoint{octets, 0}.AddressText(), row.port.substr(0, kPortLength),
                      row.model.substr(0, kTextLength), row.name.substr(0, kTextLength)};
    // The first row of an address wins, which in a newest-first list is the newest.
    if (std::none_of(list.begin(), list.end(), [&](const DeviceEntry& e) { return e.address == clean.address; })) {
      list.push_back(std::move(clean));
    }
  }
  return list;
}

}  // namespace km730s
