/*
 * Answers a request path from a table of files linked into the program. The views it returns point
 * into that table, so nothing is copied or read from disk.
 */
#include "WebAssets.h"

#include <cstddef>

namespace km730s::bridge {

struct EmbeddedFile {
  const char* name;
  const unsigned char* data;
  std::size_t size;
};
extern const EmbeddedFile kEmbeddedFiles[];

namespace {

struct TypeByExtension {
  std::string_view extension;
  std::string_view type;
};
constexpr TypeByExtension kTypes[] = {
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
};

std::string_view ContentType(std::string_view name) {
  for (const TypeByExtension& t : kTypes) {
    // The name must be longer than the extension, so a bare ".js" gets the fallback type.
    if (name.size() > t.extension.size() && name.substr(name.size() - t.extension.size()) == t.extension) return t.type;
  }
  return "application/octet-stream";
}

}  // namespace

std::optional<WebAsset> FindWebAsset(std::string_view path) {
  if (path == "/") path = "/index.html";
  if (path.empty() || path.front() != '/') return std::nullopt;
  path.remove_prefix(1);
  // An entry with a null name ends the table. Its names carry no leading slash: "/app.js" is
  // looked up as "app.js".
  for (const EmbeddedFile* f = kEmbeddedFiles; f->name; ++f) {
    if (path == f->name)
      return WebAsset{ContentType(path), std::string_view(reinterpret_cast<const char*>(f->data), f->size)};
  }
  return std::nullopt;
}

}  // namespace km730s::bridge
