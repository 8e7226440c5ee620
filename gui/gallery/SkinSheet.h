#pragma once
// A contact sheet of the whole skin: every image enlarged on a grid, with its
// id, so the art can be judged pixel by pixel.
#include <QImage>

namespace km730s {

QImage RenderSkinSheet();

}  // namespace km730s
