// rimline's preview frame in memory: the pieces of the cuts, fills and
// pastes that the compositing asks GIMP for, on 8-bit RGBA pixels.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstddef>
#include <vector>

namespace frame_pixels {

// The preview's frame is composed in the plug-in: the cuts, fills and pastes
// that border.cc's lay_frame asks GIMP for, on 8-bit RGBA pixels, so that a
// pick costs a handful of GIMP requests instead of some forty (each
// selection, copy, fill and paste is a round trip of its own).  Rectangles
// are whole pixels as GIMP's rectangle selection makes them, truncated; a
// fill tiles its pattern from the layer's origin; a paste lands centred
// on the selection; fills and pastes lie over what is there (Normal, 100 %).
struct Pixels {
  gint w = 0, h = 0;
  std::vector<guint8> px;  // RGBA, straight alpha

  Pixels(gint width, gint height) : w{width}, h{height}, px(std::size_t(4) * width * height, 0) {}
  guint8 *at(gint x, gint y) { return px.data() + 4 * (std::size_t(y) * w + x); }
  const guint8 *at(gint x, gint y) const { return px.data() + 4 * (std::size_t(y) * w + x); }
};

struct Rect {
  gint x, y, w, h;
};

// A rectangle selection of GIMP: whole pixels, truncated.
Rect whole(gdouble x, gdouble y, gdouble w, gdouble h);
// `r` within a w x h canvas.
Rect clipped(Rect r, gint w, gint h);
// The pixels of `from` in `r`, as a copy of that selection gives them.
Pixels cut(const Pixels &from, Rect r);
// Pixel `s` over pixel `d` (Normal, 100 %, straight alpha).
void over(guint8 *d, const guint8 *s);
// A pattern fill of the selection, tiled from the canvas origin.
void fill(Pixels &to, Rect selection, const Pixels &pattern);
// `buffer` pasted centred on the selection and anchored.
void paste(Pixels &to, Rect selection, const Pixels &buffer);
// The selection made transparent.
void clear(Pixels &to, Rect selection);
// The pixels of an 8-bit RGBA pixbuf.
Pixels pixels_of(GdkPixbuf *pixbuf);

}  // namespace frame_pixels
