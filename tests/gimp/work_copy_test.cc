// The work copy and the write-back that all three plug-ins use: the layer
// keeps everything it has, only its pixels change, exactly in place and only
// where the image's selection lets them.
#include "work_copy.h"

#include "gimp_test_support.h"
#include "reduced_copy.h"

#include <algorithm>
#include <cmath>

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

namespace {

using gimp_test::Image;

// The layers of an image, depth first, groups before their children.
std::vector<GimpLayer *> all_layers(GimpImage *image, GimpItem *parent = nullptr)
{
  plugin::GFreePtr<GimpItem *> items{parent ? gimp_item_get_children(parent)
                                            : reinterpret_cast<GimpItem **>(gimp_image_get_layers(image))};
  std::vector<GimpLayer *> layers;
  for (GimpItem **item = items.get(); item && *item; ++item) {
    layers.push_back(GIMP_LAYER(*item));
    if (gimp_item_is_group(*item)) {
      const auto children = all_layers(image, *item);
      layers.insert(layers.end(), children.begin(), children.end());
    }
  }
  return layers;
}

double mean_difference(const std::vector<Pixel> &a, const std::vector<Pixel> &b)
{
  EXPECT_EQ(a.size(), b.size());
  double sum = 0;
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    for (int c = 0; c < 4; ++c)
      sum += std::abs(a[i][c] - b[i][c]);
  return a.empty() ? 0.0 : sum / (4.0 * double(a.size()));
}

std::vector<Pixel> composite(GimpImage *image)
{
  plugin::ScratchImage copy{gimp_image_duplicate(image)};
  return gimp_test::pixels(GIMP_DRAWABLE(gimp_image_merge_visible_layers(copy.get(), GIMP_CLIP_TO_IMAGE)));
}

void select_ellipse(GimpImage *image, int x, int y, int w, int h)
{
  gimp_image_select_ellipse(image, GIMP_CHANNEL_OP_REPLACE, x, y, w, h);
}

struct ReducedCase {
  const char *what;
  std::function<void(GimpImage *)> make;  // what goes onto a 900 x 600 photo
};

class WorkCopyReduced : public testing::TestWithParam<ReducedCase> {};

// The reduced copy made in pieces is the copy gimp_image_scale makes: the
// same layers in the same places with the same modes, opacities,
// visibility, locks and masks, the same channels and selection, and the
// same picture within a level on average.
TEST_P(WorkCopyReduced, IsWhatAScaleOfTheDuplicateMakes)
{
  const ReducedCase c = GetParam();
  Image photo = gimp_test::photo(900, 600);
  GimpImage *image = photo.image.get();
  c.make(image);
  const int images = gimp_test::image_count();
  const auto before = composite(image);

  plugin::ScratchImage scaled{gimp_image_duplicate(image)};
  gimp_image_scale(scaled.get(), 180, 120);
  // Strips of a tenth of a megapixel: the photo's full-size layers take six.
  plugin::ReducedCopy copy = plugin::reduced_copy_begin(image, 180, 120, 1e5);
  copy.steps.finish();
  GimpImage *reduced = copy.image.get();

  ASSERT_EQ(gimp_image_get_width(reduced), 180);
  ASSERT_EQ(gimp_image_get_height(reduced), 120);
  const auto want = all_layers(scaled.get()), got = all_layers(reduced);
  ASSERT_EQ(got.size(), want.size()) << c.what;
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << c.what << ", layer " << i);
    GimpDrawable *a = GIMP_DRAWABLE(got[i]), *b = GIMP_DRAWABLE(want[i]);
    gint ax = 0, ay = 0, bx = 0, by = 0;
    gimp_drawable_get_offsets(a, &ax, &ay);
    gimp_drawable_get_offsets(b, &bx, &by);
    EXPECT_EQ(std::make_pair(ax, ay), std::make_pair(bx, by));
    EXPECT_EQ(gimp_drawable_get_width(a), gimp_drawable_get_width(b));
    EXPECT_EQ(gimp_drawable_get_height(a), gimp_drawable_get_height(b));
    EXPECT_STREQ(gimp_item_get_name(GIMP_ITEM(a)), gimp_item_get_name(GIMP_ITEM(b)));
    EXPECT_EQ(gimp_layer_get_mode(got[i]), gimp_layer_get_mode(want[i]));
    EXPECT_EQ(gimp_layer_get_opacity(got[i]), gimp_layer_get_opacity(want[i]));
    EXPECT_EQ(gimp_item_get_visible(GIMP_ITEM(a)), gimp_item_get_visible(GIMP_ITEM(b)));
    EXPECT_EQ(gimp_item_get_lock_content(GIMP_ITEM(a)), gimp_item_get_lock_content(GIMP_ITEM(b)));
    EXPECT_EQ(gimp_item_get_lock_position(GIMP_ITEM(a)), gimp_item_get_lock_position(GIMP_ITEM(b)));
    ASSERT_EQ(gimp_layer_get_mask(got[i]) != nullptr, gimp_layer_get_mask(want[i]) != nullptr);
    if (gimp_item_is_group(GIMP_ITEM(a)))
      continue;
    EXPECT_LT(mean_difference(gimp_test::pixels(a), gimp_test::pixels(b)), 1.0);
    if (gimp_layer_get_mask(got[i])) {
      EXPECT_LT(mean_difference(gimp_test::pixels(GIMP_DRAWABLE(gimp_layer_get_mask(got[i]))),
                                gimp_test::pixels(GIMP_DRAWABLE(gimp_layer_get_mask(want[i])))),
                1.0)
          << "mask";
    }
  }
  plugin::GFreePtr<GimpChannel *> want_channels{gimp_image_get_channels(scaled.get())};
  plugin::GFreePtr<GimpChannel *> got_channels{gimp_image_get_channels(reduced)};
  for (int i = 0; want_channels.get()[i] || got_channels.get()[i]; ++i) {
    ASSERT_TRUE(want_channels.get()[i] && got_channels.get()[i]) << "channel " << i;
    EXPECT_LT(mean_difference(gimp_test::pixels(GIMP_DRAWABLE(got_channels.get()[i])),
                              gimp_test::pixels(GIMP_DRAWABLE(want_channels.get()[i]))),
              1.0)
        << "channel " << i;
  }
  ASSERT_EQ(gimp_selection_is_empty(reduced), gimp_selection_is_empty(scaled.get()));
  EXPECT_LT(mean_difference(gimp_test::pixels(GIMP_DRAWABLE(gimp_image_get_selection(reduced))),
                            gimp_test::pixels(GIMP_DRAWABLE(gimp_image_get_selection(scaled.get())))),
            1.0)
      << "selection";
  EXPECT_LT(mean_difference(composite(reduced), composite(scaled.get())), 1.0) << "the picture";
  plugin::GFreePtr<GimpLayer *> want_selected{gimp_image_get_selected_layers(scaled.get())};
  plugin::GFreePtr<GimpLayer *> got_selected{gimp_image_get_selected_layers(reduced)};
  const auto position = [](GimpLayer *layer) { return gimp_image_get_item_position(gimp_item_get_image(GIMP_ITEM(layer)), GIMP_ITEM(layer)); };
  ASSERT_TRUE(got_selected.get()[0] && want_selected.get()[0]);
  EXPECT_EQ(position(got_selected.get()[0]), position(want_selected.get()[0])) << "the selected layer";

  EXPECT_EQ(composite(image), before) << "the photo itself stays as it was";
  copy.image.reset();
  scaled.reset();
  EXPECT_EQ(gimp_test::image_count(), images);
}

GimpLayer *big_multiply_layer(GimpImage *image)
{
  GimpLayer *layer = gimp_test::add_layer(image, 900, 600, 0, 0);
  gimp_item_set_name(GIMP_ITEM(layer), "multiply");
  gimp_layer_set_mode(layer, GIMP_LAYER_MODE_MULTIPLY);
  gimp_layer_set_opacity(layer, 60.0);
  return layer;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WorkCopyReduced,
    testing::Values(
        ReducedCase{"photo with an elliptic selection",
                    [](GimpImage *image) { select_ellipse(image, 188, 113, 488, 338); }},
        ReducedCase{"locked Multiply layer with a mask over the photo",
                    [](GimpImage *image) {
                      GimpLayer *layer = big_multiply_layer(image);
                      select_ellipse(image, 113, 75, 563, 375);
                      gimp_layer_add_mask(layer, gimp_layer_create_mask(layer, GIMP_ADD_MASK_SELECTION));
                      gimp_selection_none(image);
                      gimp_item_set_lock_content(GIMP_ITEM(layer), TRUE);
                      gimp_item_set_lock_position(GIMP_ITEM(layer), TRUE);
                    }},
        ReducedCase{"small offset layer, hidden layer, a saved channel and a selection",
                    [](GimpImage *image) {
                      gimp_item_set_visible(GIMP_ITEM(big_multiply_layer(image)), FALSE);
                      select_ellipse(image, 263, 38, 450, 488);
                      gimp_selection_save(image);
                      gimp_image_select_rectangle(image, GIMP_CHANNEL_OP_REPLACE, 154, 86, 371, 289);
                      GimpLayer *top = gimp_test::add_layer(image, 375, 262, 125, 79);
                      gimp_layer_set_mode(top, GIMP_LAYER_MODE_SCREEN);
                    }},
        ReducedCase{"a group, and a layer scaled to nothing",
                    [](GimpImage *image) {
                      GimpLayer *group = GIMP_LAYER(gimp_group_layer_new(image, "group"));
                      gimp_image_insert_layer(image, group, nullptr, 0);
                      GimpLayer *inside = gimp_layer_new(image, "inside", 675, 638, GIMP_RGBA_IMAGE, 70.0,
                                                         GIMP_LAYER_MODE_OVERLAY);
                      gimp_image_insert_layer(image, inside, group, 0);
                      gimp_layer_set_offsets(inside, 169, -45);
                      gimp_test::fill_pattern(GIMP_DRAWABLE(inside));
                      gimp_test::add_layer(image, 2, 2, 100, 100);
                      const GimpLayer *selected[] = {inside, nullptr};
                      gimp_image_set_selected_layers(image, selected);
                    }}),
    [](const auto &param) { return "case" + std::to_string(param.index); });

// Pieces left undone when the dialog closes leave nothing behind.
TEST(WorkCopyReducedStopped, LeavesNoImageBehind)
{
  Image photo = gimp_test::photo(900, 600);
  big_multiply_layer(photo.image.get());
  select_ellipse(photo.image.get(), 188, 113, 488, 338);
  const int images = gimp_test::image_count();
  {
    plugin::ReducedCopy copy = plugin::reduced_copy_begin(photo.image.get(), 180, 120, 1e5);
    for (int i = 0; i < 4; ++i)
      ASSERT_FALSE(copy.steps.step());
  }
  EXPECT_EQ(gimp_test::image_count(), images);
  EXPECT_EQ(gimp_test::layer_count(photo.image.get()), 2);
  EXPECT_FALSE(gimp_selection_is_empty(photo.image.get()));
}

}  // namespace
