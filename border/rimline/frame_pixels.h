// rimline's frame in memory: the cuts, fills and pastes that make a frame,
// on 8-bit RGBA pixels.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib.h>

#include <cstddef>
#include <vector>

namespace frame_pixels {

// The frame is composed in the plug-in, preview and result alike, and GIMP
// only receives it as a layer: nothing of it passes through GIMP's
// clipboard, its buffers, its patterns or the user's context.  Rectangles
// are whole pixels, their corner and sides truncated each; a fill tiles its
// pattern from the canvas origin; a paste lands centred on its rectangle;
// fills and pastes lie over what is there (Normal, 100 %, straight alpha).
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

// A part of a canvas that is composed on its own: the pixels of `area`,
// which is in canvas coordinates.  Whatever falls outside the area is
// dropped, so that a frame around a large photo needs only the ring it
// covers in memory.
struct Window {
  Rect area;
  Pixels pixels;

  explicit Window(Rect r) : area{r}, pixels{r.w, r.h} {}
};

// A rectangle of whole pixels from fractional sides, truncated.
Rect whole(gdouble x, gdouble y, gdouble w, gdouble h);
// `r` within a w x h canvas.
Rect clipped(Rect r, gint w, gint h);
// The pixels of `from` in `r`, as far as `from` reaches.
Pixels cut(const Pixels &from, Rect r);
// `pattern` tiled from the canvas origin, over the canvas rectangle `r`.
Pixels tiled(const Pixels &pattern, Rect r);
// Pixel `s` over pixel `d` (Normal, 100 %, straight alpha).
void over(guint8 *d, const guint8 *s);
// A pattern fill of the rectangle, tiled from the canvas origin.
void fill(Window &to, Rect r, const Pixels &pattern);
// `buffer` pasted centred on the rectangle.
void paste(Window &to, Rect r, const Pixels &buffer);
// paste(to, r, tiled(pattern, tiles)), tiling only where the window lies.
void paste_tiled(Window &to, Rect r, const Pixels &pattern, Rect tiles);
// The pixels of an 8-bit RGBA pixbuf.
Pixels pixels_of(GdkPixbuf *pixbuf);

}  // namespace frame_pixels
