#pragma once
// The fader's pixel/position maths and drag state, free of any widget.
namespace km730s {

class FaderGeometry {
 public:
  void SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
  }
  void SetTrackHeight(int height) { height_ = height; }
  void SetThumbHeight(int height) { thumbHeight_ = height; }
  void SetMargins(int top, int bottom) {
    topMargin_ = top;
    bottomMargin_ = bottom;
  }
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int thumbHalf() const { return thumbHeight_ / 2; }

  // The travel of the thumb centre in pixels.
  int Travel() const { return height_ - topMargin_ - bottomMargin_ - thumbHeight_; }
  // The y of the thumb centre for a position (minimum at the top).
  int PositionToY(int position) const;
  // The position for a thumb-centre y, truncated toward zero.
  int YToPosition(int y) const;
  // Limits a thumb-centre y to the track.
  int ClampY(int y) const;
  // Limits a position to the range (maximum first, then minimum).
  int ClampPosition(int position) const;

 private:
  int minimum_ = 0;
  int maximum_ = 100;
  int height_ = 0;
  int thumbHeight_ = 0;
  int topMargin_ = 0;
  int bottomMargin_ = 0;
};

// A drag of the thumb: where it was grabbed, and what each pointer move does.
class FaderDrag {
 public:
  // Start at pointer y with the thumb at `position`. Grabbing the thumb keeps
  // the grab offset; a press elsewhere makes the centre jump to the pointer.
  void Begin(const FaderGeometry& geometry, int position, int y);
  // A pointer move to y: when the clamped pixel differs from the current thumb
  // centre, `moved` is set and the clamped position for that pixel is returned;
  // otherwise `position` comes back unchanged.
  int Move(const FaderGeometry& geometry, int position, int y, bool& moved) const;
  int offset() const { return offset_; }

 private:
  int offset_ = 0;
};

}  // namespace km730s
