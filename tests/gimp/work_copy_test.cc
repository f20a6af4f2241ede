// The work copy and the write-back that all three plug-ins use: the layer
// keeps everything it has, only its pixels change, exactly in place and only
// where the image's selection lets them.
#include "work_copy.h"

#include "gimp_test_support.h"

namespace {

using gimp_test::Pixel;

struct WriteBackCase {
  const char *what;
  bool selection;         // a rectangle selected across the layer's corner
  bool canvas_result;     // the result grown to the canvas, as merges clipped to the image do
  GimpImageBaseType base = GIMP_RGB;
  GimpPrecision precision = GIMP_PRECISION_U8_NON_LINEAR;
};

class WorkCopyWriteBack : public testing::TestWithParam<WriteBackCase> {};

TEST_P(WorkCopyWriteBack, ChangesOnlyThePixelsInPlace)
{
  const WriteBackCase c = GetParam();
  auto image = gimp_test::photo(600, 400, c.base, c.precision);
  GimpLayer *layer = gimp_test::add_layer(image.image.get(), 300, 200, 250, 180);
  gimp_layer_set_mode(layer, GIMP_LAYER_MODE_MULTIPLY);
  gimp_layer_set_opacity(layer, 60.0);
  gimp_item_set_name(GIMP_ITEM(layer), "portrait");
  const guint tattoo = gimp_item_get_tattoo(GIMP_ITEM(layer));
  if (c.selection)
    gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 200, 150, 150, 100);
  const auto before = gimp_test::pixels(GIMP_DRAWABLE(layer));

  auto work = plugin::work_copy_new(GIMP_DRAWABLE(layer));
  EXPECT_EQ(gimp_layer_get_mode(work.layer), GIMP_LAYER_MODE_NORMAL);
  EXPECT_EQ(gimp_layer_get_opacity(work.layer), 100.0);
  EXPECT_TRUE(gimp_selection_is_empty(work.image.get()));
  EXPECT_EQ(gimp_test::pixels(GIMP_DRAWABLE(work.layer)), before);
  GimpLayer *result = work.layer;
  if (c.canvas_result)
    gimp_layer_resize_to_image_size(result);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // GIMP 3.2 would have a filter; any change of pixels does here
  gimp_drawable_invert(GIMP_DRAWABLE(result), FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gint rx = 0, ry = 0;
  gimp_drawable_get_offsets(GIMP_DRAWABLE(result), &rx, &ry);
  const gint rw = gimp_drawable_get_width(GIMP_DRAWABLE(result));
  const auto made = gimp_test::pixels(GIMP_DRAWABLE(result));

  ASSERT_TRUE(plugin::write_back(GIMP_DRAWABLE(result), GIMP_DRAWABLE(layer)));

  gint x = 0, y = 0;
  gimp_drawable_get_offsets(GIMP_DRAWABLE(layer), &x, &y);
  EXPECT_EQ(x, 250);
  EXPECT_EQ(y, 180);
  EXPECT_EQ(gimp_drawable_get_width(GIMP_DRAWABLE(layer)), 300);
  EXPECT_EQ(gimp_drawable_get_height(GIMP_DRAWABLE(layer)), 200);
  EXPECT_EQ(gimp_layer_get_mode(layer), GIMP_LAYER_MODE_MULTIPLY);
  EXPECT_EQ(gimp_layer_get_opacity(layer), 60.0);
  EXPECT_STREQ(gimp_item_get_name(GIMP_ITEM(layer)), "portrait");
  EXPECT_EQ(gimp_item_get_tattoo(GIMP_ITEM(layer)), tattoo);
  EXPECT_EQ(gimp_selection_is_empty(image.image.get()), !c.selection);

  const auto after = gimp_test::pixels(GIMP_DRAWABLE(layer));
  int wrong = 0;
  for (int py = 0; py < 200; ++py)
    for (int px = 0; px < 300; ++px) {
      const bool selected = !c.selection || (px + 250 < 350 && py + 180 < 250);
      const Pixel want = selected ? made[(py + 180 - ry) * rw + px + 250 - rx] : before[py * 300 + px];
      wrong += after[py * 300 + px] != want;
    }
  EXPECT_EQ(wrong, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, WorkCopyWriteBack,
                         testing::Values(WriteBackCase{"offset layer", false, false},
                                         WriteBackCase{"offset layer, selection", true, false},
                                         WriteBackCase{"result grown to the canvas", false, true},
                                         WriteBackCase{"result grown to the canvas, selection", true, true},
                                         WriteBackCase{"grayscale", true, false, GIMP_GRAY},
                                         WriteBackCase{"16-bit linear", true, true, GIMP_RGB, GIMP_PRECISION_U16_LINEAR},
                                         WriteBackCase{"float linear", false, true, GIMP_RGB, GIMP_PRECISION_FLOAT_LINEAR}),
                         [](const auto &param) { return "case" + std::to_string(param.index); });

// An 8-bit RGBA layer loses its alpha only when every pixel is opaque, the
// selection or not, and keeps its pixels.
TEST(WorkCopyAlpha, GoesOnlyWhereTheLayerIsOpaqueEverywhere)
{
  struct Case {
    const char *what;
    int translucent;  // the alpha of pixel (55, 35), 255 for none
    bool selection;   // a rectangle selected away from that pixel
  };
  for (const Case c : {Case{"opaque", 255, false}, Case{"opaque, selection", 255, true},
                       Case{"one pixel at 254", 254, false}, Case{"one pixel at 254 outside the selection", 254, true}}) {
    SCOPED_TRACE(c.what);
    auto image = gimp_test::photo(60, 40, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, true);
    GimpDrawable *layer = GIMP_DRAWABLE(image.layer);
    std::vector<Pixel> before = gimp_test::pixels(layer);
    before[35 * 60 + 55][3] = c.translucent;
    gimp_test::put(layer, before);
    if (c.selection)
      gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 0, 0, 30, 20);
    const bool opaque = c.translucent == 255;
    EXPECT_EQ(plugin::drop_opaque_alpha(image.layer), opaque);
    EXPECT_EQ(gimp_drawable_has_alpha(layer), !opaque);
    EXPECT_EQ(gimp_test::pixels(layer), before);
    EXPECT_EQ(gimp_selection_is_empty(image.image.get()), !c.selection);
  }
}

}  // namespace

namespace {

int filter_count(GimpDrawable *drawable)
{
  plugin::GFreePtr<GimpDrawableFilter *> filters{gimp_drawable_get_filters(drawable)};
  int count = 0;
  for (GimpDrawableFilter **filter = filters.get(); filter && *filter; ++filter)
    ++count;
  return count;
}

// A layer's own non-destructive filter stays as it was, on top of the new
// pixels, and is not merged into them.
TEST(WorkCopyWriteBack, KeepsTheLayersOwnFilters)
{
  auto image = gimp_test::photo(120, 80);
  GimpDrawable *layer = GIMP_DRAWABLE(image.layer);
  gimp_drawable_append_new_filter(layer, "gegl:gaussian-blur", "blur", GIMP_LAYER_MODE_REPLACE, 1.0, "std-dev-x",
                                  4.0, "std-dev-y", 4.0, nullptr);
  ASSERT_EQ(filter_count(layer), 1);
  auto work = plugin::work_copy_new(layer);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gimp_drawable_invert(GIMP_DRAWABLE(work.layer), FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  const auto made = gimp_test::pixels(GIMP_DRAWABLE(work.layer));

  ASSERT_TRUE(plugin::write_back(GIMP_DRAWABLE(work.layer), layer));

  EXPECT_EQ(filter_count(layer), 1);
  EXPECT_EQ(gimp_test::max_difference(gimp_test::pixels(layer), made), 0);
}

}  // namespace
