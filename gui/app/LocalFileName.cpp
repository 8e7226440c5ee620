/*
 * Rebuilds the absolute path one component at a time, so that the folder is already in its on-disk
 * bytes when the next name is looked up in it.
 */
#include "app/LocalFileName.h"

#include <dirent.h>

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <optional>

namespace km730s {
namespace {

// The one entry of `folder` that Qt shows as `shown`; nothing when none or several do.
std::optional<std::string> EntryShownAs(const std::string& folder, const QString& shown) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> found;
  int matches = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (QFile::decodeName(entry->d_name) != shown) continue;
    found = entry->d_name;
    // The scan goes on after a match, because two names with different bad bytes can decode to the
    // same text. Then nothing is returned and the caller keeps the encoded name.
    ++matches;
  }
  ::closedir(dir);
  return matches == 1 ? found : std::nullopt;
}

}  // namespace

std::string LocalFileName(const QString& path) {
  const QStringList components = QFileInfo(path).absoluteFilePath().split(QLatin1Char('/'), Qt::SkipEmptyParts);
  std::string local;
  for (const QString& component : components) {
    std::string bytes = QFile::encodeName(component).toStdString();
    if (component.contains(QChar::ReplacementCharacter)) {
      if (const auto entry = EntryShownAs(local.empty() ? "/" : local, component)) bytes = *entry;
    }
    local += '/' + bytes;
  }
  return local.empty() ? std::string("/") : local;
}

}  // namespace km730s
