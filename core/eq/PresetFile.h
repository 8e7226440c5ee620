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

// Writes a temporary file beside the target and renames it over the target, so
// a failed save leaves an existing file as it was. An existing read-only target
// is refused. On failure, *error (if given) holds a one-line reason.
bool SaveFile(const EqModel& model, const std::string& path, std::string* error = nullptr);

struct OpenFileResult {
  std::size_t bytesRead = 0;  // kPresetFileSize for a whole file
  bool longer = false;        // the file goes on past kPresetFileSize (ignored)
  bool Short() const { return bytesRead < kPresetFileSize; }
};

// Opens the file read-only and applies it (see ApplyPresetImage). A short file
// fills the model as far as it reaches. When the file cannot be opened or read
// the model is untouched and the result is empty.
std::optional<OpenFileResult> OpenFile(EqModel& model, const std::string& path, std::string* error = nullptr);

// For k = 3..9, "<k+1>.dat" from the first folder where it opens: the frequency,
// gainStep and qStep of live bands 1..7 of its two banks become reference slot k
// of A and B. Bands the file does not reach keep their values. Missing files are
// normal; returns how many files were taken.
int LoadReferenceFiles(EqModel& model, const std::vector<std::string>& folders);

// Where the reference files are looked for: beside the executable, then the
// installed data folder.
std::vector<std::string> ReferenceFolders(const std::string& executableDir);

}  // namespace km730s
