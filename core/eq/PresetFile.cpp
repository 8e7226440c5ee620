#include "eq/PresetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "util/ByteIo.h"

namespace km730s {
namespace {

constexpr std::size_t kLinkStateOffset = 2 * kPresetBankSize;
constexpr int kMaxAttenuation = 30;  // a channel gain: 0 to 30 dB of attenuation
constexpr int kMaxByte = 255;        // echo values and levels travel as one byte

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

std::string Failure(const std::string& path, const std::string& what) { return "cannot save " + path + ": " + what; }

std::string Failure(const std::string& path, const std::string& what, int err) {
  return Failure(path, what + ": " + std::strerror(err));
}

// Opens a file to read it without ever waiting: a FIFO or a device would block
// open() or read() for ever, so only a regular file is opened (and checked
// again once open, in case the name changed in between). -1 with *error set
// otherwise.
int OpenRegularForReading(const std::string& path, std::string* error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    SetError(error, Reason("cannot open", path, errno));
    return -1;
  }
  const std::string notRegular = "cannot open " + path + ": not a regular file";
  if (!S_ISREG(st.st_mode)) {
    SetError(error, notRegular);
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    SetError(error, Reason("cannot open", path, errno));
    return -1;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    SetError(error, notRegular);
    return -1;
  }
  return fd;
}

// Where a save goes: the file itself, or what a symbolic link points to.
struct SaveTarget {
  std::string path;    // the file to replace or create
  std::string folder;  // its folder
  std::string name;    // its name in the folder
  bool exists = false;
  mode_t mode = 0;  // the existing file's permissions
};

std::optional<SaveTarget> ResolveSaveTarget(const std::string& path, std::string* error) {
  SaveTarget target;
  target.path = path;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      SetError(error, Failure(path, std::strerror(errno)));
      return std::nullopt;
    }
  } else {
    if (S_ISLNK(st.st_mode)) {
      if (::stat(path.c_str(), &st) != 0) {
        SetError(error, errno == ENOENT ? Failure(path, "a symbolic link to a missing file")
                                        : Failure(path, std::strerror(errno)));
        return std::nullopt;
      }
      char resolved[PATH_MAX];
      if (::realpath(path.c_str(), resolved) == nullptr) {
        SetError(error, Failure(path, "following the symbolic link failed", errno));
        return std::nullopt;
      }
      target.path = resolved;
    }
    if (!S_ISREG(st.st_mode)) {
      SetError(error, Failure(path, "not a regular file"));
      return std::nullopt;
    }
    if (::access(target.path.c_str(), W_OK) != 0) {
      SetError(error, Failure(path, std::strerror(errno)));
      return std::nullopt;
    }
    target.exists = true;
    target.mode = st.st_mode & 07777;
  }
  const std::size_t slash = target.path.rfind('/');
  target.folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.path.substr(0, slash);
  target.name = slash == std::string::npos ? target.path : target.path.substr(slash + 1);
  return target;
}

// A short name in the target's folder that no other save uses at the same
// time: short, so that a long target name never pushes it past the limit.
std::string TemporaryName(int attempt) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  char name[32];
  std::snprintf(name, sizeof name, ".km730s-%08llx",
                (ticks ^ (static_cast<unsigned long long>(::getpid()) << 20) ^ (counter++ * 2654435761ull) ^
                 static_cast<unsigned>(attempt)) &
                    0xFFFFFFFFull);
  return name;
}

// Writes the image, takes the old file's permissions and syncs; on failure,
// *what names the step.
bool WriteImage(int fd, const PresetImage& image, const SaveTarget& target, const char** what) {
  *what = "writing failed";
  if (!WriteAll(fd, image.data(), image.size())) return false;
  *what = "keeping the permissions failed";
  if (target.exists && ::fchmod(fd, target.mode) != 0) return false;
  *what = "syncing to disk failed";
  return ::fsync(fd) == 0;
}

// Gives the unnamed file `fd` the name `name` in the folder.
bool LinkUnnamed(int fd, int folder, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  // Without /proc, the direct form (it needs the right to read any file).
  return ::linkat(fd, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

// A new file takes its name at once; an existing one is replaced by renaming
// a temporary name over it, the only moment a name other than the target's exists.
bool LinkInPlace(int fd, int folder, const SaveTarget& target) {
  if (!target.exists && LinkUnnamed(fd, folder, target.name)) return true;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string temporary = TemporaryName(attempt);
    if (!LinkUnnamed(fd, folder, temporary)) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (::renameat(folder, temporary.c_str(), folder, target.name.c_str()) == 0) return true;
    const int err = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    errno = err;
    return false;
  }
  return false;
}

// Where unnamed files are not supported: a named temporary that every failure removes.
bool SaveThroughNamedTemporary(int folder, const SaveTarget& target, const PresetImage& image, std::string* error,
                               const std::string& path) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    temporary = TemporaryName(attempt);
    fd = ::openat(folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    SetError(error, Failure(path, "creating the temporary file failed", errno));
    return false;
  }
  Fd file(fd);
  const char* what = "";
  bool ok = WriteImage(file.get(), image, target, &what);
  if (!file.Close() && ok) {
    ok = false;
    what = "writing failed";
  }
  if (ok && ::renameat(folder, temporary.c_str(), folder, target.name.c_str()) != 0) {
    ok = false;
    what = "putting the new file in place failed";
  }
  if (!ok) {
    const int err = errno;
    ::unlinkat(folder, temporary.c_str(), 0);
    SetError(error, Failure(path, what, err));
  }
  return ok;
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
      ClampToRange(band);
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
  const std::optional<SaveTarget> target = ResolveSaveTarget(path, error);
  if (!target) return false;
  Fd folder(::open(target->folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    SetError(error, Failure(path, "opening its folder failed", errno));
    return false;
  }
  const PresetImage image = MakePresetImage(model);
  Fd file(::openat(folder.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (file.get() < 0) {
    // Older kernels and some file systems have no unnamed files.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
      return SaveThroughNamedTemporary(folder.get(), *target, image, error, path);
    }
    SetError(error, Failure(path, "creating the new file failed", errno));
    return false;
  }
  const char* what = "";
  if (!WriteImage(file.get(), image, *target, &what)) {
    SetError(error, Failure(path, what, errno));
    return false;
  }
  // Linking needs /proc (or the right to read any file); without, the named way.
  if (!LinkInPlace(file.get(), folder.get(), *target)) {
    return SaveThroughNamedTemporary(folder.get(), *target, image, error, path);
  }
  ::fsync(folder.get());  // the new name survives a crash too; some file systems refuse this, harmlessly
  return true;
}

std::optional<OpenFileResult> OpenFile(EqModel& model, const std::string& path, std::string* error) {
  Fd fd(OpenRegularForReading(path, error));
  if (fd.get() < 0) return std::nullopt;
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

void ClampToFieldRanges(EqModel& model) {
  for (PresetBank& bank : model.banks) {
    for (BandParams& band : bank.presets) ClampToRange(band);
    for (BandParams& band : bank.referencePresets) ClampToRange(band);
    for (BandParams& band : bank.liveBands) ClampToRange(band);
    bank.currentPreset = std::clamp(bank.currentPreset, 0, kSlots - 1);
    for (int32_t& gain : bank.bypassSavedGain) gain = std::clamp(gain, kMinGainStep, kMaxGainStep);
  }
  LinkState& link = model.link;
  for (int c = 0; c < kChannels; ++c) {
    link.gain[c] = std::clamp(link.gain[c], 0, kMaxAttenuation);
    link.echoValue[c] = std::clamp(link.echoValue[c], 0, kMaxByte);
    link.level[c] = std::clamp(link.level[c], 0, kMaxByte);
    link.reportedPreset[c] = std::clamp(link.reportedPreset[c], 0, kSlots - 1);
    link.feedback[c] = std::min<uint8_t>(link.feedback[c], 1);
  }
}

int LoadReferenceFiles(EqModel& model, const std::vector<std::string>& folders) {
  int taken = 0;
  for (int slot = 3; slot <= 9; ++slot) {
    const std::string name = std::to_string(slot + 1) + ".dat";
    for (const std::string& folder : folders) {
      if (folder.empty()) continue;
      Fd fd(OpenRegularForReading(folder + "/" + name, nullptr));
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
