#pragma once
// Preset files: bank A, bank B and the link record, 4436 bytes, no header.
// The numbered reference files "4.dat" .. "10.dat" have the same format.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "eq/EqModel.h"

namespace km730s {

constexpr std::size_t kPresetFileSize = 2 * kPresetBankSize + kLinkStateSize;
static_assert(kPresetFileSize == 4436);
constexpr std::size_t kReferenceFileBanksSize = 2 * kPresetBankSize;  // what a reference file is read for

using PresetImage = std::array<uint8_t, kPresetFileSize>;

// The file image of the model, bookkeeping of the link record included.
PresetImage MakePresetImage(const EqModel& model);

// Lays the first bytes.size() bytes of a file image (at most a whole one) over
// the model: the banks byte for byte, of the link record only the device
// settings. Whatever the bytes do not reach keeps its value. Returns the count used.
std::size_t ApplyPresetImage(EqModel& model, std::span<const uint8_t> bytes);

// Writes an unnamed file in the target's folder, syncs it and only then puts it
// in place (renamed over an existing file, whose permissions it takes), so a
// save that fails or is killed half-way leaves the old file as it was and no
// temporary behind. A symbolic link is written through. A target that is not a
// regular file (a device, a FIFO, a folder, a link to one, a dangling link or a
// link loop) and a read-only one are refused. On failure, *error (if given)
// holds a one-line reason that says what failed.
bool SaveFile(const EqModel& model, const std::string& path, std::string* error = nullptr);

struct OpenFileResult {
  std::size_t bytesRead = 0;  // kPresetFileSize for a whole file
  bool longer = false;        // the file goes on past kPresetFileSize (ignored)
  bool Short() const { return bytesRead < kPresetFileSize; }
};

// Opens the file read-only and applies it (see ApplyPresetImage). A short file
// fills the model as far as it reaches. Anything but a regular file (a FIFO or
// a device would be waited on) is refused at once. When the file cannot be
// opened or read the model is untouched and the result is empty. The values
// are taken as stored: ClampToFieldRanges makes them fit to be used.
std::optional<OpenFileResult> OpenFile(EqModel& model, const std::string& path, std::string* error = nullptr);

// Brings every number of the model that a message carries or the window uses
// into its field's range: the bands of every slot, reference and live set,
// the current presets and Bypass gains of both banks, and the channel gains,
// echo values, levels, reported presets and feedback flags. Run after opening
// a file whose contents are used; showing a file leaves its values as stored.
void ClampToFieldRanges(EqModel& model);

// For k = 3..9, "<k+1>.dat" from the first folder where it is a regular file:
// the frequency, gainStep and qStep of live bands 1..7 of its two banks,
// clamped to their ranges, become reference slot k of A and B. Bands the file
// does not reach keep their values. Missing files are normal; returns how many
// files were taken.
int LoadReferenceFiles(EqModel& model, const std::vector<std::string>& folders);

// Where the reference files are looked for: beside the executable, then the
// installed data folder.
std::vector<std::string> ReferenceFolders(const std::string& executableDir);

}  // namespace km730s
