// The 55 recipes inside a real GIMP: every effect through the engine and
// through the "effect" argument, then what a recipe does beyond its pixels
// on a whole photo: clipping, patterns, odd sizes, the Lab round trip.
#include "gimp_test_support.h"

#include "catalogue.h"
#include "effects/engine.h"
#include "effects/steps.h"

#include <algorithm>
#include <cmath>

namespace {

using namespace gimp_test;

constexpr char prettle[] = "plug-in-prettle";

bool selection_empty(GimpImage *image)
{
  gboolean non_empty = TRUE;
  gint x1, y1, x2, y2;
  gimp_selection_bounds(image, &non_empty, &x1, &y1, &x2, &y2);
  return !non_empty;
}

struct Bounds {
  int x, y, w, h;
  bool operator==(const Bounds &) const = default;
};
std::ostream &operator<<(std::ostream &out, const Bounds &b)
{
  return out << b.w << " x " << b.h << " at (" << b.x << ", " << b.y << ")";
}
Bounds bounds(GimpDrawable *drawable)
{
  Bounds b{0, 0, gimp_drawable_get_width(drawable), gimp_drawable_get_height(drawable)};
  gimp_drawable_get_offsets(drawable, &b.x, &b.y);
  return b;
}

int position(GimpImage *image, GimpLayer *layer)
{
  return gimp_image_get_item_position(image, GIMP_ITEM(layer));
}

std::vector<gint32> every_effect()
{
  std::vector<gint32> ids;
  for (int p = 0; p < catalogue::page_count; ++p)
    ids.insert(ids.end(), catalogue::page(p).effects.begin(), catalogue::page(p).effects.end());
  return ids;
}

std::size_t occurrences(const std::string &text, const std::string &what)
{
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

// --- every effect ----------------------------------------------------------

// The user's context as a test sets it before an effect and reads it after.
struct UserContext {
  double r, g, b;
  GimpPattern *pattern;
};
UserContext set_user_context()
{
  GeglColor *mine = gegl_color_new("White");
  gegl_color_set_rgba(mine, 0.2, 0.4, 0.6, 1.0);
  gimp_context_set_foreground(mine);
  g_object_unref(mine);
  GimpPattern *pattern = gimp_pattern_get_by_name("Pine");
  gimp_context_set_pattern(pattern);
  return {0.2, 0.4, 0.6, pattern};
}
void expect_context(const UserContext &user)
{
  GeglColor *now = gimp_context_get_foreground();
  gdouble r, g, b, a;
  gegl_color_get_rgba(now, &r, &g, &b, &a);
  g_object_unref(now);
  EXPECT_NEAR(r, user.r, 1e-6);
  EXPECT_NEAR(g, user.g, 1e-6);
  EXPECT_NEAR(b, user.b, 1e-6);
  EXPECT_EQ(gimp_context_get_pattern(), user.pattern);
}

// On a photo with a second layer below and a user selection: one new layer,
// selected, directly above the source; the source, the other layers, the
// image count, the context and (but for Relief) the selection as they were.
TEST(PrettleEveryEffect, ThroughTheEngineLeavesOneNewLayerSelectedAboveTheSource)
{
  const UserContext user = set_user_context();
  ASSERT_NE(user.pattern, nullptr);
  for (gint32 effect : every_effect()) {
    SCOPED_TRACE(testing::Message() << "effect " << effect);
    Image image = photo(96, 64);
    GimpLayer *source = add_layer(image.image.get(), 96, 64, 0, 0);
    gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 10, 10, 20, 20);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(source));
    const int images = image_count();

    effects::run_effect(image.image.get(), effect);

    ASSERT_EQ(layer_count(image.image.get()), 3);
    plugin::GFreePtr<GimpLayer *> selected{gimp_image_get_selected_layers(image.image.get())};
    ASSERT_NE(selected.get()[0], nullptr);
    EXPECT_EQ(selected.get()[1], nullptr) << "one selected layer";
    GimpLayer *result = selected.get()[0];
    EXPECT_NE(result, source);
    EXPECT_EQ(position(image.image.get(), result) + 1, position(image.image.get(), source));
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(source)), before), 0) << "the source is never changed";
    EXPECT_GT(max_difference(pixels(GIMP_DRAWABLE(result)), before), 8) << "the effect shows";
    EXPECT_EQ(image_count(), images) << "no scratch image outlives the effect";
    EXPECT_EQ(selection_empty(image.image.get()), effect == 72);
    expect_context(user);
  }
}

// On a reduced copy of an opaque photo every effect's layer ends without
// alpha, whatever its merges gave it (Relief's among them), so that GIMP's
// perceptual steps after it need no table of 256 MB; at full size, where
// checking every pixel costs more than that, the merges' alpha stays.
TEST(PrettleEveryEffect, ThroughTheEngineOnAReducedCopyLeavesNoAlpha)
{
  for (gint32 effect : every_effect()) {
    SCOPED_TRACE(testing::Message() << "effect " << effect);
    Image image = photo(96, 64);
    effects::run_effect(image.image.get(), effect, 0.25);
    EXPECT_FALSE(gimp_drawable_has_alpha(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()))));
  }
  Image image = photo(96, 64);
  effects::run_effect(image.image.get(), 67, 1.0);  // Life Sketch: three merges
  EXPECT_TRUE(gimp_drawable_has_alpha(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()))));
}

TEST(PrettleEveryEffect, ThroughTheEffectArgumentChangesThePhotoInPlace)
{
  for (gint32 effect : every_effect()) {
    SCOPED_TRACE(testing::Message() << "effect " << effect);
    Image image = photo(96, 64);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const Result result = run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                                              {GIMP_DRAWABLE(image.layer)}, effect);
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    ASSERT_EQ(layer_count(image.image.get()), 1);
    GimpDrawable *after = GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()));
    EXPECT_EQ(bounds(after), (Bounds{0, 0, 96, 64}));
    EXPECT_GT(max_difference(pixels(after), before), 8);
  }
}

// The texture effects on a grayscale photo: the texture is there, the result
// grey.  (Curves on red, green and blue leave a grayscale layer as it is.)
TEST(PrettleEveryEffect, ThroughTheEffectArgumentTexturesShowOnGrayscalePhotos)
{
  for (gint32 effect : {12, 22, 30, 43, 46, 53, 54, 56, 57, 58, 60, 64, 67, 68, 69, 74, 75, 78, 80, 81}) {
    SCOPED_TRACE(testing::Message() << "effect " << effect);
    Image image = photo(60, 40, GIMP_GRAY);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const int images = image_count();
    const Result result = run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                                              {GIMP_DRAWABLE(image.layer)}, effect);
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    ASSERT_EQ(layer_count(image.image.get()), 1);
    EXPECT_EQ(image_count(), images);
    const std::vector<Pixel> after = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    EXPECT_GT(max_difference(after, before), 8);
    for (const Pixel &p : after)
      ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
  }
}

// --- recipes ---------------------------------------------------------------

// What a recipe leaves where the pixels alone cannot tell it (the stored
// pictures of gimp.reference_pictures hold every effect's pixels on a photo):
// its bounds on an offset layer, the pattern it uses, odd sizes.

GimpDrawable *render(GimpImage *image, gint32 effect)
{
  effects::run_effect(image, effect);
  return GIMP_DRAWABLE(plugin::first_selected_layer(image));
}

// Color Pencil's screen is clipped to a small layer, its overlay to the
// image; the other texture recipes keep the layer's bounds.
TEST(PrettleRecipes, TexturesAreStretchedToTheImageAndClippedToASmallerOffsetLayer)
{
  for (gint32 effect : {12, 30, 43, 57, 64, 68, 69, 75, 81}) {
    SCOPED_TRACE(testing::Message() << "effect " << effect);
    Image whole = photo(90, 60);
    Image part = photo(90, 60);
    gimp_layer_resize(part.layer, 40, 24, -30, -20);  // the same photo, cut to 40 x 24 at (30, 20)
    const std::vector<Pixel> full = pixels(render(whole.image.get(), effect));
    GimpDrawable *result = render(part.image.get(), effect);
    const Bounds b = bounds(result);
    if (effect == 69) {
      EXPECT_EQ(b, (Bounds{0, 0, 90, 60}));
      continue;
    }
    ASSERT_EQ(b, (Bounds{30, 20, 40, 24}));
    const std::vector<Pixel> cut = pixels(result);
    int most = 0;
    for (int y = 0; y < b.h; ++y)
      for (int x = 0; x < b.w; ++x)
        for (int ch = 0; ch < 3; ++ch)
          most = std::max(most, std::abs(cut[y * b.w + x][ch] - full[(y + b.y) * 90 + x + b.x][ch]));
    EXPECT_LE(most, 1) << "the layer shows its part of the texture laid over the whole image";
  }
}

// TV Lines multiplies GIMP's own "Stripes Fine" at 60 %, not whatever
// pattern the user has chosen.
TEST(PrettleRecipes, TvLinesDrawGimpsStripes)
{
  Image image = photo(64, 48);
  fill(GIMP_DRAWABLE(image.layer), {255, 255, 255, 255});
  std::vector<Pixel> stripes;
  {
    plugin::ContextScope context;
    GimpPattern *pattern = gimp_pattern_get_by_name("Stripes Fine");
    ASSERT_NE(pattern, nullptr);
    gimp_context_set_pattern(pattern);
    GimpLayer *reference = gimp_layer_new(image.image.get(), "stripes", 64, 48, GIMP_RGBA_IMAGE, 100.0,
                                          GIMP_LAYER_MODE_NORMAL);
    gimp_image_insert_layer(image.image.get(), reference, nullptr, -1);
    gimp_drawable_edit_fill(GIMP_DRAWABLE(reference), GIMP_FILL_PATTERN);
    stripes = pixels(GIMP_DRAWABLE(reference));
    gimp_image_remove_layer(image.image.get(), reference);
  }
  gimp_context_set_pattern(gimp_pattern_get_by_name("Pine"));
  const std::vector<Pixel> result = pixels(render(image.image.get(), 70));
  int dark = 0;
  for (std::size_t i = 0; i < result.size(); ++i) {
    if (stripes[i][3] == 0 || stripes[i][0] == 255) {
      ASSERT_EQ(result[i][0], 255) << "pixel " << i;
    } else {
      ++dark;
      ASSERT_LT(result[i][0], 255) << "pixel " << i;
      ASSERT_GT(result[i][0], stripes[i][0]) << "at 60 %, pixel " << i;
    }
  }
  EXPECT_GT(dark, int(result.size()) / 8);
}

// Relief: the effect layer moved by (1, -1) and its copy by (-1, 1) from
// where the source lies, the result in the source's own bounds with a
// one-pixel frame of mid grey (128 of 255, as far as the canvas shows it), no
// selection; on layers under 3 pixels every pixel is frame.
TEST(PrettleRecipes, ReliefShiftsDiagonallyAroundTheLayerPaintsAGreyFrameAndLeavesNoSelection)
{
  struct Case {
    int image_w, image_h;
    Bounds source;  // the whole image's layer when it has the image's size at (0, 0)
  };
  const int grey = 128;  // mid grey, perceptual
  const Case cases[] = {
      {32, 24, {0, 0, 32, 24}},  {32, 24, {6, 5, 20, 14}}, {32, 24, {4, 2, 32, 24}},
      {2, 2, {0, 0, 2, 2}},      {1, 5, {0, 0, 1, 5}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.image_w << " x " << c.image_h << ", source " << c.source);
    Image image = photo(c.image_w, c.image_h);
    GimpLayer *source = image.layer;
    if (!(c.source == Bounds{0, 0, c.image_w, c.image_h}))
      source = add_layer(image.image.get(), c.source.w, c.source.h, c.source.x, c.source.y);
    const int w = c.source.w, h = c.source.h;
    std::vector<Pixel> flat(std::size_t(w) * h, Pixel{100, 100, 100, 255});
    if (w > 12)
      flat[10 * w + 10] = {250, 250, 250, 255};  // a dot at (10, 10) of the layer
    put(GIMP_DRAWABLE(source), flat);
    gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 0, 0, 1, 1);

    GimpDrawable *result = render(image.image.get(), 72);
    EXPECT_TRUE(selection_empty(image.image.get()));
    ASSERT_EQ(bounds(result), c.source) << "the source's own bounds";
    const std::vector<Pixel> p = pixels(result);
    auto at = [&](int x, int y) { return p[std::size_t(y) * w + x][0]; };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool on_canvas = c.source.x + x < c.image_w && c.source.y + y < c.image_h;
        if (on_canvas && (x == 0 || y == 0 || x == w - 1 || y == h - 1)) {
          ASSERT_NEAR(at(x, y), grey, 1) << "frame at " << x << ", " << y;
        }
      }
    if (w > 12) {
      const int flat_grey = at(5, 8);
      EXPECT_GT(at(11, 9), flat_grey + 40) << "the effect layer's dot, moved by (1, -1)";
      EXPECT_LT(at(9, 11), flat_grey - 40) << "the copy's dot, moved by (-1, 1)";
      EXPECT_NEAR(at(5, 5), flat_grey, 1);
    }
  }
}

// --- the Lab round trip -------------------------------------------------------

// Split into Lab, composed as RGB, split as RGB and composed from Lab: the
// planes image holds L, a and b (a neutral grey has a = b = 0, stored as
// 128), and the trip gives the photo back.
TEST(PrettleLab, RoundTripGoesThroughLabAndBack)
{
  Image image = photo(40, 30);
  std::vector<Pixel> p = pixels(GIMP_DRAWABLE(image.layer));
  p[0] = {60, 60, 60, 255};
  put(GIMP_DRAWABLE(image.layer), p);
  const int images = image_count();
  GimpDrawable *photo_layer[] = {GIMP_DRAWABLE(image.layer), nullptr};

  std::optional<effects::Decomposed> lab = effects::decompose(image.image.get(), photo_layer, "lab");
  ASSERT_TRUE(lab);
  plugin::ScratchImage planes = effects::compose(std::move(*lab), "rgb", "compose 1");
  ASSERT_TRUE(planes);
  GimpDrawable *plane_layer[] = {GIMP_DRAWABLE(plugin::first_selected_layer(planes.get())), nullptr};
  const Pixel grey = pixel(plane_layer[0], 0, 0);
  EXPECT_NEAR(grey[1], 128, 1) << "a of a neutral grey";
  EXPECT_NEAR(grey[2], 128, 1) << "b of a neutral grey";
  EXPECT_NEAR(grey[0], 255 * 0.253, 2) << "L of a 60/255 grey is 25.3";

  std::optional<effects::Decomposed> rgb = effects::decompose(planes.get(), plane_layer, "rgb");
  ASSERT_TRUE(rgb);
  plugin::ScratchImage back = effects::compose(std::move(*rgb), "lab", "compose 2");
  ASSERT_TRUE(back);
  EXPECT_LE(max_difference(pixels(GIMP_DRAWABLE(plugin::first_selected_layer(back.get()))), p), 6)
      << "8-bit planes";
  planes.reset();
  back.reset();
  EXPECT_EQ(image_count(), images);
}

// Meiru Color curves L, a and b.  On black, L stays near 0 and the lifted
// a and b give a dark red; the same rows as RGB curves would lift green to
// about 70 and blue to about 120.
TEST(PrettleLab, MeiruColorGradesInLab)
{
  Image image = photo(16, 16);
  fill(GIMP_DRAWABLE(image.layer), {0, 0, 0, 255});
  const Pixel black = pixel(render(image.image.get(), 38), 5, 5);
  EXPECT_LT(black[0], 80);
  EXPECT_LT(black[1], 20);
  EXPECT_LT(black[2], 20);
}

// The graded copy is pasted back over the whole effect layer, also when the
// user has a selection, and the selection is the user's again afterwards.
TEST(PrettleLab, MeiruColorPastesInPlaceAndKeepsTheUsersSelection)
{
  Image plain = photo(48, 32), selected = photo(48, 32);
  gimp_image_select_rectangle(selected.image.get(), GIMP_CHANNEL_OP_REPLACE, 5, 6, 10, 8);
  const std::vector<Pixel> expected = pixels(render(plain.image.get(), 38));
  EXPECT_EQ(max_difference(pixels(render(selected.image.get(), 38)), expected), 0);
  gboolean non_empty = FALSE;
  gint x1, y1, x2, y2;
  gimp_selection_bounds(selected.image.get(), &non_empty, &x1, &y1, &x2, &y2);
  EXPECT_TRUE(non_empty);
  EXPECT_EQ((Bounds{x1, y1, x2 - x1, y2 - y1}), (Bounds{5, 6, 10, 8}));
}

// The graded copy has no alpha; the layer keeps its own, also where the
// photo is transparent.
TEST(PrettleLab, MeiruColorKeepsTheLayersTransparency)
{
  Image image = photo(20, 10, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, true);
  std::vector<Pixel> p = pixels(GIMP_DRAWABLE(image.layer));
  for (int x = 0; x < 20; ++x)
    p[x][3] = x * 12;  // the first row from transparent to nearly opaque
  put(GIMP_DRAWABLE(image.layer), p);
  GimpDrawable *result = render(image.image.get(), 38);
  const std::vector<Pixel> r = pixels(result);
  for (std::size_t i = 0; i < r.size(); ++i)
    ASSERT_EQ(r[i][3], p[i][3]) << "pixel " << i;
  EXPECT_EQ(gimp_layer_get_mask(GIMP_LAYER(result)), nullptr);
  EXPECT_GT(max_difference(r, p), 8);
}

// Meiru Color on a grayscale photo: GIMP cannot split it into Lab.  The
// message shows once, the effect layer stays an unchanged copy, no image is
// left behind and the context is the user's again.
TEST(PrettleLab, AFailedSplitShowsItsMessageAndLeavesTheCopyUnchanged)
{
  const UserContext user = set_user_context();
  Image image = photo(24, 16, GIMP_GRAY);
  const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
  const int images = image_count();
  const std::size_t logged = gimp_log().size();
  effects::run_effect(image.image.get(), 38);
  EXPECT_EQ(occurrences(gimp_log().substr(logged), "Running procedure 'plug-in-decompose' failed"), 1u);
  EXPECT_EQ(layer_count(image.image.get()), 2);
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()))), before), 0);
  EXPECT_EQ(image_count(), images);
  expect_context(user);
}

// A composition GIMP refuses (planes of different sizes) shows the given
// text, gives no image and deletes the split image.
TEST(PrettleLab, AFailedCompositionShowsItsTextAndLeavesNoImage)
{
  const int images = image_count();
  GimpImage *split = gimp_image_new(8, 8, GIMP_GRAY);
  for (int w : {8, 6, 8}) {
    GimpLayer *plane = gimp_layer_new(split, "plane", w, 8, GIMP_GRAY_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
    gimp_image_insert_layer(split, plane, nullptr, -1);
  }
  effects::Decomposed decomposed{plugin::ScratchImage{split}, plugin::GFreePtr<GimpLayer *>{gimp_image_get_layers(split)}};
  const std::size_t logged = gimp_log().size();
  plugin::ScratchImage composed = effects::compose(std::move(decomposed), "rgb",
                                                   "Running procedure 'plug-in-drawable-compose' failed 1");
  EXPECT_FALSE(composed);
  EXPECT_EQ(occurrences(gimp_log().substr(logged), "Running procedure 'plug-in-drawable-compose' failed 1"), 1u);
  EXPECT_EQ(image_count(), images);
}

}  // namespace
