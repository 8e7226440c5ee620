#include "controls/Skin.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtMath>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>

// The resources live in a static library: nothing refers to them by symbol,
// so without this call a linker may leave them out of the program.
static void EnsureSkinResources() {
  static const bool registered = [] {
    Q_INIT_RESOURCE(km730s);
    return true;
  }();
  (void)registered;
}

namespace km730s {
namespace {

struct SkinEntry {
  int id;
  int width;
  int height;
};

// Sorted by id; the logical size each image is drawn for.
constexpr std::array<SkinEntry, 32> kSkinTable{{
    {kIconApp, 256, 256},         {kValueBarBoth, 64, 14},       {kValueBarLeft, 64, 14},
    {kValueBarRight, 64, 14},     {kValueBarIdle, 64, 14},       {kTypeBarNormal, 64, 14},
    {kTypeBarHover, 64, 14},      {kFaderTrackChannel, 49, 160}, {kFaderTrackBand, 48, 120},
    {kThumbWhite, 11, 25},        {kThumbCyan, 11, 25},          {kThumbRed, 11, 25},
    {kMainBackground, 1000, 580}, {kMeterScale, 39, 160},        {kSegmentBlack, 11, 4},
    {kSegmentGreen, 11, 4},       {kSegmentRed, 11, 4},          {kSegmentYellow, 11, 4},
    {kButtonUnlit, 82, 23},       {kButtonLit, 82, 23},          {kSearchBackground, 700, 460},
    {kValueBarDisabled, 64, 14},  {kSlotCapsule1, 64, 64},       {kSlotCapsule1 + 1, 64, 64},
    {kSlotCapsule1 + 2, 64, 64},  {kSlotCapsule1 + 3, 64, 64},   {kSlotCapsule1 + 4, 64, 64},
    {kSlotCapsule1 + 5, 64, 64},  {kSlotCapsule1 + 6, 64, 64},   {kSlotTarnovel, 64, 64},
    {kSlotFavorite1, 64, 64},     {kSlotFavorite2, 64, 64},
}};

constexpr bool IsSorted() {
  for (std::size_t i = 1; i < kSkinTable.size(); ++i)
    if (kSkinTable[i - 1].id >= kSkinTable[i].id) return false;
  return true;
}
static_assert(IsSorted(), "the lookup is a binary search");

constexpr std::array<int, kSkinTable.size()> MakeIdList() {
  std::array<int, kSkinTable.size()> ids{};
  for (std::size_t i = 0; i < kSkinTable.size(); ++i) ids[i] = kSkinTable[i].id;
  return ids;
}
constexpr std::array<int, kSkinTable.size()> kSkinIds = MakeIdList();

const SkinEntry* FindEntry(int id) {
  const auto it = std::lower_bound(kSkinTable.begin(), kSkinTable.end(), id,
                                   [](const SkinEntry& e, int key) { return e.id < key; });
  return it != kSkinTable.end() && it->id == id ? &*it : nullptr;
}

// Rendering SVG on every paint would be far too slow for sixty meter segments,
// so each (id, ratio) is rendered once. Pixmaps belong to the GUI thread, as do
// all callers; the cache is emptied when the application object goes away.
using SkinCache = std::map<std::pair<int, qreal>, QPixmap>;

SkinCache& Cache() {
  static SkinCache cache;
  static const bool cleanupRegistered = [] {
    qAddPostRoutine([] { Cache().clear(); });
    return true;
  }();
  (void)cleanupRegistered;
  return cache;
}

QImage RenderImage(QSvgRenderer& renderer, QSize pixels) {
  QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
  return image;
}

QPixmap Render(const SkinEntry& entry, qreal ratio) {
  EnsureSkinResources();
  QSvgRenderer renderer(QStringLiteral(":/skin/%1.svg").arg(entry.id));
  if (!renderer.isValid()) return {};
  const QSize pixels(std::max(1, qRound(entry.width * ratio)), std::max(1, qRound(entry.height * ratio)));
  QImage image;
  if (entry.id == kThumbRed && ratio != std::floor(ratio)) {
    // White is this thumb's transparent key: at a fractional ratio smoothing
    // would blend its edges into pale pixels the key no longer matches, so it
    // is drawn at a whole ratio and reduced without blending.
    const int whole = std::max(1, qCeil(ratio));
    image = RenderImage(renderer, QSize(entry.width, entry.height) * whole)
                .scaled(pixels, Qt::IgnoreAspectRatio, Qt::FastTransformation);
  } else {
    image = RenderImage(renderer, pixels);
  }
  QPixmap pixmap = QPixmap::fromImage(std::move(image));
  pixmap.setDevicePixelRatio(ratio);
  return pixmap;
}

}  // namespace

QPixmap SkinPixmap(int id, qreal devicePixelRatio) {
  const SkinEntry* entry = FindEntry(id);
  if (entry == nullptr) return {};
  // Ratios come from screens; anything not a sane positive number draws at 1.
  const qreal ratio = std::isfinite(devicePixelRatio) && devicePixelRatio > 0.0
                          ? std::clamp(devicePixelRatio, qreal(0.25), qreal(8.0))
                          : qreal(1.0);
  SkinCache& cache = Cache();
  const auto key = std::make_pair(id, ratio);
  if (const auto it = cache.find(key); it != cache.end()) return it->second;
  QPixmap pixmap = Render(*entry, ratio);
  if (!pixmap.isNull()) cache.emplace(key, pixmap);
  return pixmap;
}

QSize SkinSize(int id) {
  const SkinEntry* entry = FindEntry(id);
  return entry != nullptr ? QSize(entry->width, entry->height) : QSize();
}

std::span<const int> SkinIds() { return kSkinIds; }

QIcon SkinIcon(int id) {
  QIcon icon;
  const SkinEntry* entry = FindEntry(id);
  if (entry == nullptr) return icon;
  // Square art gets the common icon sizes; anything else just its own size.
  if (entry->width != entry->height) {
    icon.addPixmap(SkinPixmap(id));
    return icon;
  }
  for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap = Render(*entry, qreal(side) / entry->width);
    pixmap.setDevicePixelRatio(1.0);
    icon.addPixmap(pixmap);
  }
  return icon;
}

int SkinCaptionInset(int id) { return id == kButtonUnlit || id == kButtonLit ? 17 : 0; }

}  // namespace km730s
