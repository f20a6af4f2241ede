// Plain border compositing: a frame picture cut into corners and edge bands
// around the photo, composed in the plug-in's memory and laid into the
// image as a layer.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_pixels.h"
#include "texture_library.h"

// What a framing came to: done, or not; where GIMP refused a request that
// the frame needed, its reason (empty when there was nothing to do).
struct Framed {
  bool done = false;
  std::string refusal;
  explicit operator bool() const { return done; }
};

// Frames `layer` with `texture`: the canvas of its image grows by the
// texture's bands, the layer grows to the canvas, and the frame is laid
// over a copy of it in a scratch image and written into its pixels
// (everywhere, whatever is selected; the selection stays).  The layer keeps
// its mode, opacity and name.  GIMP's clipboard, buffers, patterns and
// context stay as they were.  `scale` scales the picture and its bands
// first (see frame_scale): for a frame in proportion to a larger photo, or
// to the reduced one of the preview; at 1 the picture is used as it is.
// Does nothing without a texture.  Prints three debug lines to standard
// output.
Framed border(GimpLayer *layer, const BorderTexture *texture, double scale = 1.0);

// What a pick shows: border() on the reduced copy of the photo, where
// `scale` (the frame size times the reduction) is mostly below 1.  There the
// picture is scaled at once, at its own size, instead of laying the frame
// around a clear photo first: the bands keep their proportion and the result
// looks like border()'s at full size reduced alike, but a join may lie a
// pixel out of phase.  The frame is then composed and laid as border() lays
// it, and it prints the same three debug lines.  At a scale of 1 or more it
// is border().
Framed border_preview(GimpLayer *layer, const BorderTexture *texture, double scale);

// How a frame picture is scaled, along one of its axes: its side `size` with
// the bands `near` and `far` and the repeat, to a repeat of n pixels; the
// picture and its bands scale by exactly n / repeat.
namespace frame_scale {

// The longest band piece (a corner piece's width or height, or the repeat)
// of a scaled picture: 1024 pixels, the size of GIMP's clipboard pattern,
// through which rimline once framed; kept, so that a frame comes out at
// the size it always had at a given scale.
inline constexpr gint piece_limit = 1024;
// How far a picture's corner may differ from its bands beyond them, over
// the photo: ornaments and stamp values lie within 44 pixels of the photo's
// corners (tests/assets/test_frames.py), and the notes panels start their
// ruled lines two line periods, at most 74 pixels, below the top band.
inline constexpr gint corner_art = 80;

struct Axis {
  gint near_band, far_band;             // the scaled bands (top and bottom, or left and right)
  gint near_piece, repeat, far_piece;   // the scaled picture's corner pieces and repeat; its side is their sum
  gint photo, canvas, scaled_canvas;    // the clear photo the frame is laid around, its padded canvas, scaled
  gint band_from, far_from;             // where the band and the far piece are cut from the scaled canvas
};

Axis axis(gint size, gint near, gint far, gint repeat, gint n);

// The scaled repeat for `scale`: round(repeat x scale), at least 1, and
// lowered until no piece is longer than piece_limit.  `width` and
// `height` are the picture's.
gint scaled_repeat(const BorderTexture &texture, gint width, gint height, double scale);

}  // namespace frame_scale

// How border() lays a frame on a W x H canvas, piece by piece, so that any
// part of the framed canvas can be composed on its own as border() composes
// it (frame_area.h).
namespace frame_layout {

// A frame picture in memory, RGBA, with the bands that fit it around a photo.
struct Picture {
  frame_pixels::Pixels pixels;
  gint top, bottom, left, right, repeat;
};

// The picture border() lays for `texture` at `scale`: the picture itself at
// the scale its repeat keeps (scaled_repeat), else scaled by GIMP in a
// scratch image that is gone on return.  nullopt when GIMP refused a step,
// `outcome` saying why.
std::optional<Picture> picture(const BorderTexture &texture, double scale, Framed &outcome);
// The repeat of that picture: frame_scale::scaled_repeat on the picture's size.
gint scaled_repeat(const BorderTexture &texture, double scale);

// Where the picture is cut and where its pieces go on a W x H canvas: the
// widths of the left and right corner pieces and the heights of the top
// and bottom ones.
struct Layout {
  gint W, H;
  gdouble Lc, Rc, Tc, Bc;
};
Layout layout(const Picture &picture, gint W, gint H);

// A band of the frame: its pattern filled over `area` from the canvas
// origin, or tiled over `tiles` and that pasted centred on `area`.
struct Band {
  enum How { fill, paste } how;
  frame_pixels::Rect area, tiles;
  frame_pixels::Pixels pattern;
};
// A corner piece pasted centred on `area`.
struct Corner {
  frame_pixels::Rect area;
  frame_pixels::Pixels piece;
};
// The pieces of the frame on one canvas, cut from the picture, in the order
// they are laid: the bands, then the corners.
struct Frame {
  Layout at;
  std::vector<Band> bands;
  std::vector<Corner> corners;
};
Frame frame_of(const Picture &picture, gint W, gint H);

// The frame as far as it lies in `window`, over what the window holds.
void compose(const Frame &frame, frame_pixels::Window &window);

// The rectangles of the canvas whose pixels border() lays the frame over
// (and writes back): apart, together holding every pixel the frame covers.
// The rest of the canvas keeps the layer's pixels.
std::vector<frame_pixels::Rect> ring(const Layout &at);

// `frame` (RGBA u8, the picture's values) laid over `photo` (n pixels in the
// layer's format `own`, with alpha), in place, as border() lays it: Normal
// at 100 % in linear light, the frame first in `own`.
void lay_over(const Babl *own, const guint8 *frame, guint8 *photo, std::size_t n);

}  // namespace frame_layout
