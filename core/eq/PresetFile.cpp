#include "eq/PresetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "util/ByteIo.h"

namespace km730s {
namespace {

constexpr std::size_t kLinkStateOffset = 2 * kPresetBankSize;

std::string Reason(const std::string& what, const std::string& path, int err) {
  return what + " " + path + ": " + std::strerror(err);
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// Reads up to size bytes; false on a read error (not on end of file).
bool ReadUpTo(int fd, uint8_t* out, std::size_t size, std::size_t& got) {
  got = 0;
  while (got < size) {
    const ssize_t n = ::read(fd, out + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const uint8_t* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Saving through a symbolic link replaces the file it points to, not the link.
std::string ResolveTarget(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// A name beside the target that no other save of this process uses at the same time.
std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// Fills bands 1..7 of reference slot `slot` of both banks from a reference file image.
void TakeReferenceBands(EqModel& model, int slot, const uint8_t* bytes, std::size_t size) {
  for (int channel = 0; channel < kChannels; ++channel) {
    for (int b = 0; b < kEditableBands; ++b) {
      const std::size_t at = channel * kPresetBankSize + kBankLiveBandsOffset + b * kBandParamsSize;
      if (at + 6 > size) return;  // frequency, gainStep and qStep must all be in the file
      BandParams& band = model.Bank(channel).Reference(slot, b);
      band.frequency = GetI16(bytes, at);
      band.gainStep = GetI16(bytes, at + 2);
      band.qStep = GetI16(bytes, at + 4);
    }
  }
}

}  // namespace

PresetImage MakePresetImage(const EqModel& model) {
  PresetImage image{};
  WriteBank(model.Bank(0), image.data());
  WriteBank(model.Bank(1), image.data() + kPresetBankSize);
  WriteLinkState(model.link, image.data() + kLinkStateOffset);
  return image;
}

std::size_t ApplyPresetImage(EqModel& model, std::span<const uint8_t> bytes) {
  // Lay the bytes over the model's own image, so what they do not reach keeps its value.
  const std::size_t n = std::min(bytes.size(), kPresetFileSize);
  PresetImage image = MakePresetImage(model);
  std::memcpy(image.data(), bytes.data(), n);
  model.Bank(0) = ReadBank(image.data());
  model.Bank(1) = ReadBank(image.data() + kPresetBankSize);
  model.link.TakeDeviceSettings(ReadLinkState(image.data() + kLinkStateOffset));
  return n;
}

bool SaveFile(const EqModel& model, const std::string& path, std::string* error) {
  const std::string target = ResolveTarget(path);
  struct stat existing {};
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists && ::access(target.c_str(), W_OK) != 0) {
    SetError(error, Reason("cannot write", path, errno));
    return false;
  }
  const std::string temporary = TemporaryName(target);
  Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    SetError(error, Reason("cannot write", path, errno));
    return false;
  }
  const PresetImage image = MakePresetImage(model);
  bool ok = WriteAll(fd.get(), image.data(), image.size());
  if (ok && exists) ok = ::fchmod(fd.get(), existing.st_mode & 07777) == 0;
  if (ok) ok = ::fsync(fd.get()) == 0;
  if (!fd.Close()) ok = false;
  if (ok) ok = ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    const int err = errno;
    ::unlink(temporary.c_str());
    SetError(error, Reason("cannot write", path, err));
    return false;
  }
  return true;
}

std::optional<OpenFileResult> OpenFile(EqModel& model, const std::string& path, std::string* error) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    SetError(error, Reason("cannot open", path, errno));
    return std::nullopt;
  }
  uint8_t bytes[kPresetFileSize + 1];  // one more, to notice a longer file
  std::size_t got = 0;
  if (!ReadUpTo(fd.get(), bytes, sizeof bytes, got)) {
    SetError(error, Reason("cannot read", path, errno));
    return std::nullopt;
  }
  OpenFileResult result;
  result.longer = got > kPresetFileSize;
  result.bytesRead = ApplyPresetImage(model, std::span<const uint8_t>(bytes, std::min(got, kPresetFileSize)));
  return result;
}

int LoadReferenceFiles(EqModel& model, const std::vector<std::string>& folders) {
  int taken = 0;
  for (int slot = 3; slot <= 9; ++slot) {
    const std::string name = std::to_string(slot + 1) + ".dat";
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      Fd fd(::open((folder + "/" + name).c_str(), O_RDONLY | O_CLOEXEC));
      if (fd.get() < 0) continue;
      uint8_t bytes[kReferenceFileBanksSize];
      std::size_t got = 0;
      if (!ReadUpTo(fd.get(), bytes, sizeof bytes, got)) continue;
      TakeReferenceBands(model, slot, bytes, got);
      ++taken;
      break;
    }
  }
  return taken;
}

std::vector<std::string> ReferenceFolders(const std::string& executableDir) { return {executableDir, KM730S_DATA_DIR}; }

}  // namespace km730s
