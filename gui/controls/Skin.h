#pragma once
// The panel's skin: every image is looked up here by its numeric id.
#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <span>

namespace km730s {

// Image ids.
enum SkinId : int {
  kIconApp = 128,
  kValueBarRight = 136,
  kValueBarLeft = 135,
  kValueBarBoth = 134,
  kValueBarIdle = 137,
  kTypeBarNormal = 138,
  kTypeBarHover = 139,
  kFaderTrackChannel = 140,  // 49 x 160, 0 to -30 dB
  kFaderTrackBand = 141,     // 48 x 120, +15 to -15 dB
  kThumbWhite = 142,
  kThumbCyan = 143,
  kThumbRed = 144,
  kMainBackground = 145,
  kMeterScale = 146,  // 39 x 160
  kSegmentBlack = 147,
  kSegmentGreen = 148,
  kSegmentRed = 150,
  kSegmentYellow = 151,
  kButtonUnlit = 152,
  kButtonLit = 153,  // 82 x 23
  kSearchBackground = 156,
  kValueBarDisabled = 157,
  kSlotCapsule1 = 160,  // 160..166: slots 3..9
  kSlotTarnovel = 167,
  kSlotFavorite1 = 168,
  kSlotFavorite2 = 169,
};

// The image for an id at its logical size, rendered for the screen's device
// pixel ratio; a null pixmap for an unknown id.
QPixmap SkinPixmap(int id, qreal devicePixelRatio = 1.0);

// Pixels at the left of an image that its caption must keep clear of (the
// lamp of the button bars); 0 for images without one.
int SkinCaptionInset(int id);

// The logical size of an image (a null size for an unknown id).
QSize SkinSize(int id);

// Every id the skin holds, ascending.
std::span<const int> SkinIds();

// An image as an icon with crisp renderings for the usual icon sizes (the
// window icon is kIconApp).
QIcon SkinIcon(int id);

}  // namespace km730s
