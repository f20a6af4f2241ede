// frayedge's preview at full size: regions of the layer with the edge
// composed on their own, against the same regions of what OK leaves.
#include "area_compare.h"
#include "gimp_test_support.h"

#include "edge_area.h"
#include "masks.h"
#include "ripped_edge.h"

#include <string>
#include <vector>

namespace {

using namespace gimp_test;

// A picture of a user's: grey, with a ramp, hard steps and fine stripes,
// of a size that no photo side is a multiple of.
plugin::ObjectPtr<GdkPixbuf> user_picture()
{
  constexpr int w = 301, h = 197;
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h)};
  guint8 *pixels = gdk_pixbuf_get_pixels(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int edge = std::min({x, y, w - 1 - x, h - 1 - y});
      const int grey = edge < 12 ? (x / 3 + y / 5) % 2 * 255 : edge < 30 ? 255 * (edge - 12) / 18 : 255;
      for (int c = 0; c < 3; ++c)
        pixels[y * stride + 3 * x + c] = guint8(grey);
    }
  return pixbuf;
}

FrayedgeValues values_of(int builtin, const char *colour, double opacity, GdkPixbuf *picture = nullptr)
{
  FrayedgeValues values;
  values.texture = picture ? nullptr : top_textures[std::size_t(builtin - 1)];
  values.color.reset(gegl_color_new(colour));
  values.opacity = opacity;
  if (picture)
    values.custom_pixels.reset(GDK_PIXBUF(g_object_ref(picture)));
  return values;
}

struct Crop {
  const char *where;
  GeglRectangle area;
};

// Regions of a w x h layer: its corners, the middle of two edges, its
// middle, and one of a screen's size.
std::vector<Crop> crops(int w, int h)
{
  return {{"top left corner", {0, 0, 320, 240}},
          {"top edge", {w / 2 - 160, 0, 320, 240}},
          {"left edge", {0, h / 2 - 120, 320, 240}},
          {"middle", {w / 2 - 160, h / 2 - 120, 320, 240}},
          {"bottom right corner", {w - 320, h - 240, 320, 240}},
          {"a screen at the bottom right", {w - 1000, h - 700, 1000, 700}}};
}

// The layer as OK leaves it, in a duplicate of the image.
struct OkEdged {
  plugin::ScratchImage image;
  GimpLayer *layer;
};
OkEdged edged_by_ok(GimpImage *image, GimpLayer *layer, const FrayedgeValues &values)
{
  OkEdged out{plugin::ScratchImage{gimp_image_duplicate(image)}, nullptr};
  const int position = gimp_image_get_item_position(image, GIMP_ITEM(layer));
  GimpLayer **layers = gimp_image_get_layers(out.image.get());
  out.layer = layers[position];
  g_free(layers);
  EXPECT_NE(frayedge(GIMP_DRAWABLE(out.layer), GIMP_DRAWABLE(out.layer), values).what,
            EdgeOutcome::What::refused);
  return out;
}

void expect_regions_as_ok(const ui::FullSizeView &view, GimpLayer *layer, GimpLayer *ok)
{
  ASSERT_EQ(view.width, gimp_drawable_get_width(GIMP_DRAWABLE(layer)));
  ASSERT_EQ(view.height, gimp_drawable_get_height(GIMP_DRAWABLE(layer)));
  for (const Crop &crop : crops(view.width, view.height)) {
    SCOPED_TRACE(crop.where);
    plugin::ObjectPtr<GdkPixbuf> after = view.after(crop.area);
    plugin::ObjectPtr<GdkPixbuf> want = ui::area_pixbuf(GIMP_DRAWABLE(ok), crop.area);
    const AreaDifference d = area_difference(after.get(), want.get());
    EXPECT_TRUE(d.within_tolerance()) << d;
    EXPECT_EQ(d.max, 0) << d;
    plugin::ObjectPtr<GdkPixbuf> before = view.before(crop.area);
    plugin::ObjectPtr<GdkPixbuf> photo = ui::area_pixbuf(GIMP_DRAWABLE(layer), crop.area);
    EXPECT_EQ(area_difference(before.get(), photo.get()).max, 0) << "before";
  }
}

struct Edging {
  const char *what;
  int builtin;  // 0: the user's picture
  const char *colour;
  double opacity;
  enum Place { whole, selection, offset_layer } place = whole;
  GimpPrecision precision = GIMP_PRECISION_U8_NON_LINEAR;
};

// Every region of the masks in the table equals OK's result there; `before`
// is the layer as it was.
TEST(FrayedgeArea, RegionsEqualWhatOkGives)
{
  constexpr int w = 2400, h = 1500;
  const Edging cases[] = {
      {"built-in mask 1, white", 1, "white", 100.0},
      {"built-in mask 9, a colour at 60 %", 9, "#2050a0", 60.0},
      {"built-in mask 15, opacity 0", 15, "black", 0.0},
      {"the user's picture", 0, "#a03010", 85.0},
      {"a feathered selection", 4, "black", 100.0, Edging::selection},
      {"the user's picture through a feathered selection", 0, "white", 70.0, Edging::selection},
      {"a smaller layer with alpha, partly off the canvas", 6, "#30a050", 100.0, Edging::offset_layer},
      {"16-bit linear photo", 2, "#e0c080", 90.0, Edging::whole, GIMP_PRECISION_U16_LINEAR},
  };
  plugin::ObjectPtr<GdkPixbuf> picture = user_picture();
  const int images = image_count();
  for (const Edging &c : cases) {
    SCOPED_TRACE(c.what);
    Image image = photo(w, h, GIMP_RGB, c.precision);
    GimpLayer *layer = image.layer;
    if (c.place == Edging::offset_layer)
      layer = add_layer(image.image.get(), 1400, 1100, 1300, 700);
    if (c.place == Edging::selection) {
      gimp_image_select_ellipse(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 100, 80, w - 500, h - 300);
      gimp_selection_feather(image.image.get(), 60.0);
    }
    const FrayedgeValues values = values_of(c.builtin, c.colour, c.opacity, c.builtin ? nullptr : picture.get());
    const OkEdged ok = edged_by_ok(image.image.get(), layer, values);
    const ui::FullSizeView view =
        edge_area::full_size_view(GIMP_DRAWABLE(layer), edge_area::edge_new(GIMP_DRAWABLE(layer), values));
    expect_regions_as_ok(view, layer, ok.layer);
  }
  EXPECT_EQ(image_count(), images);
}

// One view a choice: a new colour and opacity on the mask kept, then another
// mask, each as OK gives it.
TEST(FrayedgeArea, AViewFollowsTheChoice)
{
  Image image = photo(1600, 1000);
  edge_area::Views views{GIMP_DRAWABLE(image.layer)};
  for (const FrayedgeValues &values :
       {values_of(3, "white", 100.0), values_of(3, "#102080", 50.0), values_of(11, "#102080", 50.0)}) {
    const OkEdged ok = edged_by_ok(image.image.get(), image.layer, values);
    expect_regions_as_ok(views.view(values), image.layer, ok.layer);
  }
  // Without a mask, the layer as it is.
  const ui::FullSizeView none = views.view(FrayedgeValues{});
  expect_regions_as_ok(none, image.layer, image.layer);
}

// The mask stretched onto the region alone (as if it were the layer) is not
// what OK gives there: the comparison above sees a stretch that is not the
// whole layer's.
TEST(FrayedgeArea, AMaskStretchedOntoTheRegionAloneDiffers)
{
  constexpr int w = 2400, h = 1500;
  Image image = photo(w, h);
  const FrayedgeValues values = values_of(1, "black", 100.0);
  const OkEdged ok = edged_by_ok(image.image.get(), image.layer, values);
  for (const Crop &crop : {Crop{"top edge", {w / 2 - 160, 0, 320, 240}}, Crop{"left edge", {0, h / 2 - 120, 320, 240}}}) {
    SCOPED_TRACE(crop.where);
    const GeglRectangle &a = crop.area;
    Image part = photo(a.width, a.height);
    plugin::ObjectPtr<GeglBuffer> from{gimp_drawable_get_buffer(GIMP_DRAWABLE(image.layer))};
    plugin::ObjectPtr<GeglBuffer> to{gimp_drawable_get_buffer(GIMP_DRAWABLE(part.layer))};
    const GeglRectangle target{0, 0, a.width, a.height};
    gegl_buffer_copy(from.get(), &a, GEGL_ABYSS_NONE, to.get(), &target);
    gegl_buffer_flush(to.get());
    to.reset();
    frayedge(GIMP_DRAWABLE(part.layer), GIMP_DRAWABLE(part.layer), values);
    plugin::ObjectPtr<GdkPixbuf> got = ui::area_pixbuf(GIMP_DRAWABLE(part.layer), target);
    plugin::ObjectPtr<GdkPixbuf> want = ui::area_pixbuf(GIMP_DRAWABLE(ok.layer), a);
    const AreaDifference d = area_difference(got.get(), want.get());
    EXPECT_FALSE(d.within_tolerance()) << d;
  }
}

}  // namespace
