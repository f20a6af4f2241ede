// rimline's preview at full size: regions of the framed canvas, composed on
// their own, against the same regions of what OK leaves.
#include "area_compare.h"
#include "gimp_test_support.h"

#include "border.h"
#include "frame_area.h"
#include "run_state.h"
#include "textures.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace gimp_test;

// The scaled bands of a frame at a scale, as border() grows the canvas.
struct Bands {
  int top, bottom, left, right;
};
Bands bands_of(const BorderTexture &t, double scale)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(t.data)};
  const int w = gdk_pixbuf_get_width(pixbuf.get()), h = gdk_pixbuf_get_height(pixbuf.get());
  const int n = frame_scale::scaled_repeat(t, w, h, scale);
  if (n == t.repeat)
    return {t.top, t.bottom, t.left, t.right};
  const frame_scale::Axis ax = frame_scale::axis(w, t.left, t.right, t.repeat, n);
  const frame_scale::Axis ay = frame_scale::axis(h, t.top, t.bottom, t.repeat, n);
  return {ay.near_band, ay.far_band, ax.near_band, ax.far_band};
}

struct Crop {
  const char *where;
  GeglRectangle area;
};

// Regions of a W x H framed canvas with bands b: the corners, a band, the
// band's join with the photo, the photo, and one of a screen's size.
std::vector<Crop> crops(int W, int H, const Bands &b)
{
  return {{"top left corner", {0, 0, 320, 240}},
          {"top band and its join", {W / 2 - 160, 0, 320, b.top + 60}},
          {"right band and its join", {W - b.right - 160, H / 2 - 120, 320, 240}},
          {"bottom right corner", {W - 320, H - 240, 320, 240}},
          {"photo", {W / 2 - 160, H / 2 - 120, 320, 240}},
          {"a screen across the bottom band", {W / 3, H - 700, 1000, 700}}};
}

struct Framing {
  const char *what;
  const char *key;
  int percent;  // 0: fitted to the photo
  GimpPrecision precision = GIMP_PRECISION_U8_NON_LINEAR;
  bool offset_layer = false;  // a smaller layer with alpha, off the canvas's origin
};

// The photo the framing works on: the image's only layer, or a smaller one
// with alpha over it at an offset.
struct Photo {
  Image image;
  GimpLayer *layer;
};
Photo photo_for(const Framing &c, int w, int h)
{
  Image image = photo(w, h, GIMP_RGB, c.precision);
  GimpLayer *layer = image.layer;
  if (c.offset_layer)
    layer = add_layer(image.image.get(), w - 400, h - 300, 150, 100);
  return {std::move(image), layer};
}

// The framing OK gives on a duplicate of the image.
struct OkFramed {
  plugin::ScratchImage image;
  GimpLayer *layer;
};
OkFramed framed_by_ok(GimpImage *image, GimpLayer *layer, const BorderTexture *texture, double scale)
{
  OkFramed out{plugin::ScratchImage{gimp_image_duplicate(image)}, nullptr};
  const int position = gimp_image_get_item_position(image, GIMP_ITEM(layer));
  GimpLayer **layers = gimp_image_get_layers(out.image.get());
  out.layer = layers[position];
  g_free(layers);
  EXPECT_TRUE(border(out.layer, texture, scale));
  return out;
}

// Every region of the frames in the table, at a fixed size and fitted to the
// photo, equals OK's result there; `before` shows the photo in its place.
TEST(RimlineArea, RegionsEqualWhatOkFrames)
{
  constexpr int w = 2400, h = 1500;  // fitted: 150 %
  const Framing cases[] = {
      {"corners and bands", "15327", 60},
      {"corners and bands", "15327", 0},
      {"a repeat of 32, bands above and below only", "15357", 0},
      {"the biggest, a repeat of 429", "21926", 60},
      {"the biggest, a repeat of 429", "21926", 0},
      {"no bands: over the photo, at its own size", "15356", 100},
      {"16-bit linear photo", "200377", 0, GIMP_PRECISION_U16_LINEAR},
      {"a smaller layer with alpha at an offset", "15327", 0, GIMP_PRECISION_U8_NON_LINEAR, true},
  };
  const int images = image_count();
  for (const Framing &c : cases) {
    const BorderTexture *texture = find_texture(std::atoi(c.key));
    ASSERT_NE(texture, nullptr);
    const double scale = (c.percent ? c.percent : fitted_scale(w, h)) / 100.0;
    SCOPED_TRACE(testing::Message() << c.what << ": frame " << c.key << " at " << scale * 100 << " %");
    Photo p = photo_for(c, w, h);
    const OkFramed ok = framed_by_ok(p.image.image.get(), p.layer, texture, scale);
    const ui::FullSizeView view =
        frame_area::full_size_view(GIMP_DRAWABLE(p.layer), frame_area::framing_new(GIMP_DRAWABLE(p.layer), texture, scale));
    ASSERT_EQ(view.width, gimp_image_get_width(ok.image.get()));
    ASSERT_EQ(view.height, gimp_image_get_height(ok.image.get()));
    const Bands b = bands_of(*texture, scale);
    ASSERT_EQ(view.width, w + b.left + b.right);
    gint ox = 0, oy = 0;
    gimp_drawable_get_offsets(GIMP_DRAWABLE(p.layer), &ox, &oy);
    for (const Crop &crop : crops(view.width, view.height, b)) {
      SCOPED_TRACE(crop.where);
      plugin::ObjectPtr<GdkPixbuf> after = view.after(crop.area);
      plugin::ObjectPtr<GdkPixbuf> want = ui::area_pixbuf(GIMP_DRAWABLE(ok.layer), crop.area);
      const AreaDifference d = area_difference(after.get(), want.get());
      EXPECT_TRUE(d.within_tolerance()) << d;
      EXPECT_EQ(d.max, 0) << d;

      // The photo in its place, within the image's canvas; clear beyond.
      plugin::ObjectPtr<GdkPixbuf> before = view.before(crop.area);
      const GeglRectangle &a = crop.area;
      plugin::ObjectPtr<GdkPixbuf> shifted =
          ui::area_pixbuf(GIMP_DRAWABLE(p.layer), {a.x - b.left - ox, a.y - b.top - oy, a.width, a.height});
      ASSERT_EQ(gdk_pixbuf_get_width(before.get()), a.width);
      ASSERT_EQ(gdk_pixbuf_get_height(before.get()), a.height);
      const guint8 *got = gdk_pixbuf_read_pixels(before.get()), *was = gdk_pixbuf_read_pixels(shifted.get());
      const int stride = gdk_pixbuf_get_rowstride(before.get());
      int wrong = 0;
      for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
          const int cx = a.x + x - b.left, cy = a.y + y - b.top;
          const bool on_canvas = cx >= 0 && cy >= 0 && cx < w && cy < h;
          const guint8 *g = got + y * stride + 4 * x, *o = was + y * gdk_pixbuf_get_rowstride(shifted.get()) + 4 * x;
          if (on_canvas ? !std::equal(g, g + 4, o) : g[3] != 0)
            ++wrong;
        }
      EXPECT_EQ(wrong, 0) << "pixels of `before` not the photo's in its place";
    }
  }
  EXPECT_EQ(image_count(), images);
}

// The frame laid around the region alone (its picture and bands as for the
// whole canvas, but its layout the region's) is not what OK gives there: the
// comparison above sees a layout that is not the whole canvas's.
TEST(RimlineArea, AFrameLaidAroundTheRegionAloneDiffers)
{
  constexpr int w = 2400, h = 1500;
  const BorderTexture *texture = find_texture(15327);
  const double scale = fitted_scale(w, h) / 100.0;
  Image image = photo(w, h);
  const OkFramed ok = framed_by_ok(image.image.get(), image.layer, texture, scale);
  const Bands b = bands_of(*texture, scale);
  const int W = w + b.left + b.right, H = h + b.top + b.bottom;
  for (const Crop &crop : {Crop{"top band and its join", {W / 2 - 160, 0, 320, b.top + 60}},
                           Crop{"right band and its join", {W - b.right - 160, H / 2 - 120, 320, 240}}}) {
    SCOPED_TRACE(crop.where);
    // The photo under the region, framed as a photo of its own.
    const GeglRectangle &a = crop.area;
    const GeglRectangle under{std::max(0, a.x - b.left), std::max(0, a.y - b.top), 0, 0};
    const int uw = std::min(w, a.x + a.width - b.left) - under.x, uh = std::min(h, a.y + a.height - b.top) - under.y;
    Image part = photo(uw, uh);
    plugin::ObjectPtr<GeglBuffer> from{gimp_drawable_get_buffer(GIMP_DRAWABLE(image.layer))};
    plugin::ObjectPtr<GeglBuffer> to{gimp_drawable_get_buffer(GIMP_DRAWABLE(part.layer))};
    const GeglRectangle source{under.x, under.y, uw, uh}, target{0, 0, uw, uh};
    gegl_buffer_copy(from.get(), &source, GEGL_ABYSS_NONE, to.get(), &target);
    gegl_buffer_flush(to.get());
    to.reset();
    ASSERT_TRUE(border(part.layer, texture, scale));
    // The region in that canvas: the photo's part in the same place.
    const GeglRectangle naive{a.x - b.left - under.x + b.left, a.y - b.top - under.y + b.top, a.width, a.height};
    plugin::ObjectPtr<GdkPixbuf> got =
        ui::area_pixbuf(GIMP_DRAWABLE(plugin::first_selected_layer(part.image.get())), naive);
    plugin::ObjectPtr<GdkPixbuf> want = ui::area_pixbuf(GIMP_DRAWABLE(ok.layer), a);
    const AreaDifference d = area_difference(got.get(), want.get());
    EXPECT_FALSE(d.within_tolerance()) << d;
  }
}

}  // namespace
