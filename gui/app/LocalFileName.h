#pragma once
// A file name from a file dialog as the bytes the operating system knows the
// file by.
#include <QString>
#include <string>

namespace km730s {

// The absolute path of `path` in the file system's own bytes (QFile::encodeName).
// Qt shows a name that is not valid UTF-8 with replacement characters, which
// encode back to other bytes; such a component is found again as the one entry
// of its folder whose decoded name it is.
std::string LocalFileName(const QString& path);

}  // namespace km730s
