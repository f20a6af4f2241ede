// Regions that a preview renders at full size, held to the same regions of
// what OK gives: the project's picture tolerance is one level on at most
// 0.1 % of the pixels, and none beyond.
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include "plugin_support.h"
#include "zoom_preview.h"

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

// `a` against `b`, pixel by pixel over their first `channels` channels,
// where `counts` holds for the two pixels; the pixels compared are counted.
template <class Counts>
AreaDifference difference_where(GdkPixbuf *a, GdkPixbuf *b, int channels, Counts counts)
{
  AreaDifference d;
  if (!a || !b || gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) ||
      gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b)) {
    d.same_size = false;
    return d;
  }
  const int w = gdk_pixbuf_get_width(a), h = gdk_pixbuf_get_height(a);
  const int na = gdk_pixbuf_get_n_channels(a), nb = gdk_pixbuf_get_n_channels(b);
  const int sa = gdk_pixbuf_get_rowstride(a), sb = gdk_pixbuf_get_rowstride(b);
  const guint8 *pa = gdk_pixbuf_read_pixels(a), *pb = gdk_pixbuf_read_pixels(b);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const guint8 *p = pa + y * sa + na * x, *q = pb + y * sb + nb * x;
      if (!counts(p, q))
        continue;
      ++d.pixels;
      int m = 0;
      for (int c = 0; c < channels; ++c)
        m = std::max(m, std::abs(int(p[c]) - int(q[c])));
      d.max = std::max(d.max, m);
      if (m == 1)
        ++d.off_by_one;
    }
  return d;
}

// Two RGBA 8-bit pixbufs, pixel by pixel; clear pixels are the same
// whatever colour they hold.
inline AreaDifference area_difference(GdkPixbuf *a, GdkPixbuf *b)
{
  AreaDifference d = difference_where(a, b, 4, [](const guint8 *p, const guint8 *q) { return p[3] || q[3]; });
  if (d.same_size)
    d.pixels = long(gdk_pixbuf_get_width(a)) * gdk_pixbuf_get_height(a);
  return d;
}

// What a preview drew (opaque: transparency over checks) against `expected`
// (RGBA), where `expected` is opaque; the pixels compared are counted.
inline AreaDifference drawn_difference(GdkPixbuf *drawn, GdkPixbuf *expected)
{
  return difference_where(drawn, expected, 3, [](const guint8 *, const guint8 *q) { return q[3] == 255; });
}

// Columns [x0, x1) of `pixbuf`, sharing its pixels.
inline plugin::ObjectPtr<GdkPixbuf> columns_of(GdkPixbuf *pixbuf, int x0, int x1)
{
  return plugin::ObjectPtr<GdkPixbuf>{gdk_pixbuf_new_subpixbuf(pixbuf, x0, 0, x1 - x0, gdk_pixbuf_get_height(pixbuf))};
}

// What a dialog's preview draws at 100 % once its region is rendered, and
// the canvas's region it shows; with the split view at the middle too.
struct ZoomedPreview {
  GeglRectangle visible{};
  plugin::ObjectPtr<GdkPixbuf> drawn, split;
};

// The main loop until the preview shows renders of what it is asked to show;
// false when they never come (within a minute).
inline bool iterate_until_sharp(GtkWidget *preview)
{
  const gint64 end = g_get_monotonic_time() + 60 * G_USEC_PER_SEC;
  while (!ui::preview_sharp(preview) && g_get_monotonic_time() < end)
    gtk_main_iteration_do(FALSE);
  return ui::preview_sharp(preview);
}

// Zooms `preview` (shown) to 100 % with the view's top left at (x, y) of
// the canvas, and takes what it draws, then the same with the split view.
inline ZoomedPreview zoom_in(GtkWidget *preview, gint x, gint y)
{
  ZoomedPreview out;
  ui::preview_set_zoom(preview, ui::Zoom::percent_100);
  ui::preview_scroll_to(preview, x, y);
  EXPECT_TRUE(iterate_until_sharp(preview)) << "the region in view was never rendered";
  out.visible = ui::preview_visible_area(preview);
  out.drawn = ui::preview_drawn(preview);
  ui::preview_set_split(preview, true, 0.5);
  EXPECT_TRUE(iterate_until_sharp(preview)) << "the photo's region was never rendered";
  out.split = ui::preview_drawn(preview);
  ui::preview_set_split(preview, false);
  return out;
}

// The zoomed preview against OK's result and the photo, each the region it
// showed, where they are opaque (the preview shows transparency over
// checks): the whole view as OK wrote it; split, the photo left of the
// divider and the result right of it (the divider's line, four pixels
// wide, left out).  Where the result changes the photo's own pixels there
// (`changes_photo`), the left side must not show the result.
inline void expect_zoomed_as_ok(const ZoomedPreview &zoomed, GdkPixbuf *result, GdkPixbuf *photo,
                                bool changes_photo = true)
{
  ASSERT_TRUE(zoomed.drawn && zoomed.split && result && photo);
  const AreaDifference whole = drawn_difference(zoomed.drawn.get(), result);
  EXPECT_TRUE(whole.within_tolerance() && whole.pixels > 0) << "at 100 %: " << whole;
  const int w = gdk_pixbuf_get_width(zoomed.split.get()), at = int(std::lround(w * 0.5));
  const auto left_of = [&](GdkPixbuf *pixbuf) { return columns_of(pixbuf, 0, at - 2); };
  const AreaDifference left = drawn_difference(left_of(zoomed.split.get()).get(), left_of(photo).get());
  EXPECT_TRUE(left.within_tolerance() && left.pixels > 0) << "left of the divider, the photo: " << left;
  const AreaDifference right = drawn_difference(columns_of(zoomed.split.get(), at + 2, w).get(),
                                                columns_of(result, at + 2, w).get());
  EXPECT_TRUE(right.within_tolerance() && right.pixels > 0) << "right of the divider, the result: " << right;
  if (changes_photo) {
    EXPECT_FALSE(drawn_difference(left_of(zoomed.split.get()).get(), left_of(result).get()).within_tolerance())
        << "the result shows left of the divider";
  }
}

}  // namespace gimp_test
