#pragma once
// The receivers opened before, newest first, which the search dialog lists
// before any sweep. The panel keeps them in its profile.
#include <cstddef>
#include <vector>

#include "link/DiscoveryFrames.h"

namespace km730s {

constexpr std::size_t kMaxRememberedReceivers = 10;

// Puts `entry` first. An older row of the same address goes, lending its name
// and model when the new row has none (a receiver opened by address); rows
// past ten are forgotten.
void RememberReceiver(std::vector<DeviceEntry>& list, DeviceEntry entry);

// Rows read back from a profile: those with a usable address, once each, at
// most ten, texts cut to what a discovery reply carries.
std::vector<DeviceEntry> SanitizeRemembered(const std::vector<DeviceEntry>& stored);

}  // namespace km730s
