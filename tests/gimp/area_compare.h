// Regions that a preview renders at full size, held to the same regions of
// what OK gives: the project's picture tolerance is one level on at most
// 0.1 % of the pixels, and none beyond.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>

namespace gimp_test {

struct AreaDifference {
  int max = 0;            // the largest difference of a channel
  long off_by_one = 0;    // pixels one level off at most
  long pixels = 0;
  bool same_size = true;

  bool within_tolerance() const { return same_size && max <= 1 && off_by_one * 1000 <= pixels; }
};

inline std::ostream &operator<<(std::ostream &out, const AreaDifference &d)
{
  if (!d.same_size)
    return out << "pictures of different sizes";
  return out << "max difference " << d.max << ", " << 100.0 * double(d.off_by_one) / double(std::max(1L, d.pixels))
             << " % of " << d.pixels << " pixels one level off";
}

// Two RGBA 8-bit pixbufs, pixel by pixel; clear pixels are the same
// whatever colour they hold.
inline AreaDifference area_difference(GdkPixbuf *a, GdkPixbuf *b)
{
  AreaDifference d;
  if (!a || !b || gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) ||
      gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b)) {
    d.same_size = false;
    return d;
  }
  const int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a);
  const guint8 *pa = gdk_pixbuf_read_pixels(a), *pb = gdk_pixbuf_read_pixels(b);
  const int sa = gdk_pixbuf_get_rowstride(a), sb = gdk_pixbuf_get_rowstride(b);
  d.pixels = long(w) * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guint8 *p = pa + y * sa + 4 * x, *q = pb + y * sb + 4 * x;
      if (p[3] == 0 && q[3] == 0)
        continue;
      int m = 0;
      for (int c = 0; c < 4; ++c)
        m = std::max(m, std::abs(int(p[c]) - int(q[c])));
      d.max = std::max(d.max, m);
      if (m == 1)
        ++d.off_by_one;
    }
  return d;
}

}  // namespace gimp_test
