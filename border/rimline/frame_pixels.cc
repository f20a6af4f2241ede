#include "frame_pixels.h"

#include <algorithm>
#include <cmath>

namespace frame_pixels {

Rect whole(gdouble x, gdouble y, gdouble w, gdouble h)
{
  return {gint(x), gint(y), gint(w), gint(h)};
}

Rect clipped(Rect r, gint w, gint h)
{
  const gint x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
  const gint x1 = std::min(r.x + r.w, w), y1 = std::min(r.y + r.h, h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

namespace {

// `r` (canvas coordinates) within the window, in the window's own.
Rect inside(const Window &window, Rect r)
{
  const Rect local = clipped({r.x - window.area.x, r.y - window.area.y, r.w, r.h}, window.area.w, window.area.h);
  return local;
}

}  // namespace

Pixels cut(const Pixels &from, Rect r)
{
  r = clipped(r, from.w, from.h);
  Pixels piece{r.w, r.h};
  for (gint y = 0; y < r.h; ++y)
    std::copy_n(from.at(r.x, r.y + y), 4 * std::size_t(r.w), piece.at(0, y));
  return piece;
}

Pixels tiled(const Pixels &pattern, Rect r)
{
  Pixels out{std::max(0, r.w), std::max(0, r.h)};
  if (pattern.w == 0 || pattern.h == 0)
    return out;
  for (gint y = 0; y < out.h; ++y)
    for (gint x = 0; x < out.w; ++x)
      std::copy_n(pattern.at((r.x + x) % pattern.w, (r.y + y) % pattern.h), 4, out.at(x, y));
  return out;
}

void over(guint8 *d, const guint8 *s)
{
  if (s[3] == 255 || d[3] == 0) {
    std::copy_n(s, 4, d);
    return;
  }
  if (s[3] == 0)
    return;
  const double a = s[3] / 255.0, b = d[3] / 255.0 * (1.0 - a), out = a + b;
  for (int c = 0; c < 3; ++c)
    d[c] = guint8(std::lround((s[c] * a + d[c] * b) / out));
  d[3] = guint8(std::lround(out * 255.0));
}

void fill(Window &to, Rect r, const Pixels &pattern)
{
  if (pattern.w == 0 || pattern.h == 0)
    return;
  const Rect l = inside(to, r);
  const gint ox = to.area.x, oy = to.area.y;
  for (gint y = 0; y < l.h; ++y)
    for (gint x = 0; x < l.w; ++x)
      over(to.pixels.at(l.x + x, l.y + y),
           pattern.at((ox + l.x + x) % pattern.w, (oy + l.y + y) % pattern.h));
}

void paste(Window &to, Rect r, const Pixels &buffer)
{
  // The buffer's origin on the canvas.
  const gint x0 = r.x + (r.w - buffer.w) / 2, y0 = r.y + (r.h - buffer.h) / 2;
  const Rect l = inside(to, {x0, y0, buffer.w, buffer.h});
  const gint bx = to.area.x - x0, by = to.area.y - y0;
  for (gint y = 0; y < l.h; ++y)
    for (gint x = 0; x < l.w; ++x)
      over(to.pixels.at(l.x + x, l.y + y), buffer.at(bx + l.x + x, by + l.y + y));
}

void paste_tiled(Window &to, Rect r, const Pixels &pattern, Rect tiles)
{
  const gint bw = std::max(0, tiles.w), bh = std::max(0, tiles.h);
  const gint x0 = r.x + (r.w - bw) / 2, y0 = r.y + (r.h - bh) / 2;
  const Rect l = inside(to, {x0, y0, bw, bh});
  const gint bx = to.area.x - x0, by = to.area.y - y0;
  // An empty pattern tiles as clear pixels, as tiled() gives them.
  const guint8 clear[4] = {0, 0, 0, 0};
  const bool empty = pattern.w == 0 || pattern.h == 0;
  for (gint y = 0; y < l.h; ++y) {
    const gint py = empty ? 0 : (tiles.y + by + l.y + y) % pattern.h;
    for (gint x = 0; x < l.w; ++x)
      over(to.pixels.at(l.x + x, l.y + y),
           empty ? clear : pattern.at((tiles.x + bx + l.x + x) % pattern.w, py));
  }
}

Pixels pixels_of(GdkPixbuf *pixbuf)
{
  Pixels p{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
  const guint8 *data = gdk_pixbuf_read_pixels(pixbuf);
  const gint stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (gint y = 0; y < p.h; ++y)
    std::copy_n(data + std::size_t(y) * stride, 4 * std::size_t(p.w), p.at(0, y));
  return p;
}

}  // namespace frame_pixels
