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

Pixels cut(const Pixels &from, Rect r)
{
  r = clipped(r, from.w, from.h);
  Pixels piece{r.w, r.h};
  for (gint y = 0; y < r.h; ++y)
    std::copy_n(from.at(r.x, r.y + y), 4 * std::size_t(r.w), piece.at(0, y));
  return piece;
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

void fill(Pixels &to, Rect selection, const Pixels &pattern)
{
  const Rect r = clipped(selection, to.w, to.h);
  if (pattern.w == 0 || pattern.h == 0)
    return;
  for (gint y = 0; y < r.h; ++y)
    for (gint x = 0; x < r.w; ++x)
      over(to.at(r.x + x, r.y + y), pattern.at((r.x + x) % pattern.w, (r.y + y) % pattern.h));
}

void paste(Pixels &to, Rect selection, const Pixels &buffer)
{
  const gint x0 = selection.x + (selection.w - buffer.w) / 2, y0 = selection.y + (selection.h - buffer.h) / 2;
  const Rect r = clipped({x0, y0, buffer.w, buffer.h}, to.w, to.h);
  for (gint y = 0; y < r.h; ++y)
    for (gint x = 0; x < r.w; ++x)
      over(to.at(r.x + x, r.y + y), buffer.at(r.x + x - x0, r.y + y - y0));
}

void clear(Pixels &to, Rect selection)
{
  const Rect r = clipped(selection, to.w, to.h);
  for (gint y = 0; y < r.h; ++y)
    std::fill_n(to.at(r.x, r.y + y), 4 * std::size_t(r.w), guint8(0));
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
