// The 55 recipes inside a real GIMP: every effect through the engine and
// through the "effect" argument, then the cases where a recipe's order,
// blend, clipping or round trip shows in the pixels.
#include "gimp_test_support.h"

#include "catalogue.h"
#include "effects/engine.h"
#include "effects/steps.h"
#include "prettle_textures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace gimp_test;
using effects::Frame;
using effects::GridRows;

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

// --- recipes against their steps --------------------------------------------

// Rows of the tables, for the recipes whose order the tests rebuild.
constexpr GridRows classic_lomo{
    {0.00043, 0.034226, 0.156268, 0.337497, 0.542195, 0.728355, 0.862534, 0.942754, 0.994413},
    {0.000167, 0.023472, 0.139498, 0.318074, 0.520901, 0.705862, 0.84938, 0.952092, 0.994484},
    {0.000377, 0.030137, 0.16017, 0.335944, 0.545279, 0.71969, 0.867722, 0.965811, 0.99511}};
constexpr GridRows yellow_dark_corner{
    {0.093137, 0.125134, 0.227, 0.372794, 0.537491, 0.706434, 0.852155, 0.953969, 0.996078},
    {0.092647, 0.125205, 0.227129, 0.372871, 0.537711, 0.706357, 0.851153, 0.95324, 0.996078},
    {0.003922, 0.02981, 0.143778, 0.305764, 0.488796, 0.672134, 0.833704, 0.94801, 0.996078}};
constexpr GridRows milk{
    {0.309804, 0.392252, 0.496494, 0.59757, 0.684511, 0.76806, 0.84333, 0.917231, 0.992213},
    {0.299346, 0.395641, 0.498204, 0.597187, 0.680991, 0.762936, 0.841731, 0.910444, 0.980896},
    {0.296899, 0.400465, 0.501991, 0.59869, 0.685437, 0.766052, 0.84214, 0.913442, 0.981385}};
constexpr GridRows old_photos{
    {0.030719, 0.094286, 0.215434, 0.446688, 0.744585, 0.854446, 0.909348, 0.948601, 0.975656},
    {0.111275, 0.172338, 0.301636, 0.462942, 0.615155, 0.736568, 0.807584, 0.874171, 0.892938},
    {0.333451, 0.42325, 0.517089, 0.591683, 0.631057, 0.658333, 0.678149, 0.67855, 0.677872}};
constexpr GridRows bright_red{
    {0.001183, 0.13114, 0.353431, 0.538498, 0.690185, 0.804008, 0.900806, 0.988271, 1},
    {0.000098, 0.097098, 0.286323, 0.458654, 0.611045, 0.744221, 0.858522, 0.96854, 1},
    {0.000369, 0.10032, 0.285806, 0.459693, 0.612676, 0.745027, 0.86028, 0.967918, 1}};
constexpr GridRows night_view{
    {0.003922, 0.181978, 0.348183, 0.498116, 0.630567, 0.74615, 0.848447, 0.939235, 1},
    {0.002451, 0.182281, 0.347678, 0.495968, 0.629733, 0.747508, 0.852278, 0.937573, 1},
    {0.00524, 0.182529, 0.347919, 0.496757, 0.63862, 0.753394, 0.852676, 0.94877, 1}};
constexpr GridRows beam_gradient{
    {0.003922, 0.041976, 0.156522, 0.317488, 0.499707, 0.68459, 0.845234, 0.957891, 1},
    {0.005882, 0.041838, 0.156351, 0.317066, 0.4998, 0.684389, 0.843945, 0.958236, 1},
    {0.005064, 0.043674, 0.157355, 0.31825, 0.499405, 0.683918, 0.844833, 0.95754, 1}};
constexpr GridRows rainbow_gradient{
    {0.024183, 0.048308, 0.154831, 0.314038, 0.497584, 0.683345, 0.841507, 0.957243, 0.997723},
    {0.010784, 0.042665, 0.155542, 0.319728, 0.499008, 0.686299, 0.843454, 0.957699, 0.999459},
    {0.005853, 0.043693, 0.154759, 0.318024, 0.49993, 0.681052, 0.850097, 0.959228, 0.994901}};

using Steps = std::function<void(Frame &)>;

// The engine's frame around steps written out here: the effect layer
// inserted above the selected layer, the context pushed and popped.
GimpDrawable *rebuild(GimpImage *image, const Steps &steps)
{
  plugin::ContextScope context;
  GimpLayer *layer = gimp_layer_copy(plugin::first_selected_layer(image));
  gimp_image_insert_layer(image, layer, nullptr, -1);
  Frame frame{image, layer, gimp_image_get_width(image), gimp_image_get_height(image)};
  steps(frame);
  return GIMP_DRAWABLE(frame.layer);
}

GimpDrawable *render(GimpImage *image, gint32 effect)
{
  effects::run_effect(image, effect);
  return GIMP_DRAWABLE(plugin::first_selected_layer(image));
}

void curves(Frame &f, const GridRows &rows)
{
  effects::rgb_curves(GIMP_DRAWABLE(f.layer), rows);
}
void texture(Frame &f, const guint8 *stream, GimpLayerMode mode, double opacity = 100.0)
{
  effects::texture_layer(f, stream, {.mode = mode, .opacity = opacity});
}

// The photo of the order cases, or a small offset layer over it where the
// clipping is what the case is about.
Image order_fixture(bool small_layer)
{
  Image image = photo(80, 60);
  if (small_layer)
    image.layer = add_layer(image.image.get(), 30, 20, 35, 30);
  return image;
}

// Each recipe matches its steps in the listed order, with the listed modes
// and clipping, and visibly differs from the same steps done otherwise.
TEST(PrettleRecipes, MatchTheirStepsInTheListedOrderAndNoOther)
{
  struct Case {
    gint32 effect;
    const char *other;
    bool small_layer;
    Steps listed, otherwise;
  };
  const Case cases[] = {
      {12, "curves before the first texture", false,
       [](Frame &f) {
         texture(f, texture_classic_LOMO_1, GIMP_LAYER_MODE_OVERLAY);
         curves(f, classic_lomo);
         texture(f, texture_classic_LOMO_2, GIMP_LAYER_MODE_MULTIPLY);
       },
       [](Frame &f) {
         curves(f, classic_lomo);
         texture(f, texture_classic_LOMO_1, GIMP_LAYER_MODE_OVERLAY);
         texture(f, texture_classic_LOMO_2, GIMP_LAYER_MODE_MULTIPLY);
       }},
      {22, "curves after the texture", false,
       [](Frame &f) {
         curves(f, yellow_dark_corner);
         texture(f, texture_yellowing_dark_corners, GIMP_LAYER_MODE_MULTIPLY);
       },
       [](Frame &f) {
         texture(f, texture_yellowing_dark_corners, GIMP_LAYER_MODE_MULTIPLY);
         curves(f, yellow_dark_corner);
       }},
      {43, "curves before the texture", false,
       [](Frame &f) {
         texture(f, texture_milk, GIMP_LAYER_MODE_SCREEN, 20.0);
         curves(f, milk);
       },
       [](Frame &f) {
         curves(f, milk);
         texture(f, texture_milk, GIMP_LAYER_MODE_SCREEN, 20.0);
       }},
      {46, "curves after the texture", false,
       [](Frame &f) {
         curves(f, old_photos);
         texture(f, texture_old_photos, GIMP_LAYER_MODE_SCREEN);
       },
       [](Frame &f) {
         texture(f, texture_old_photos, GIMP_LAYER_MODE_SCREEN);
         curves(f, old_photos);
       }},
      {53, "curves before the texture", false,
       [](Frame &f) {
         texture(f, texture_bright_red, GIMP_LAYER_MODE_SCREEN);
         curves(f, bright_red);
       },
       [](Frame &f) {
         curves(f, bright_red);
         texture(f, texture_bright_red, GIMP_LAYER_MODE_SCREEN);
       }},
      {56, "curves after the texture", false,
       [](Frame &f) {
         curves(f, night_view);
         texture(f, texture_night_view, GIMP_LAYER_MODE_SCREEN);
       },
       [](Frame &f) {
         texture(f, texture_night_view, GIMP_LAYER_MODE_SCREEN);
         curves(f, night_view);
       }},
      {54, "the colour screened", false,
       [](Frame &f) {
         effects::color_layer(f, 156, 208, 240, GIMP_LAYER_MODE_OVERLAY);
         texture(f, texture_christmas_eve, GIMP_LAYER_MODE_SCREEN);
       },
       [](Frame &f) {
         effects::color_layer(f, 156, 208, 240, GIMP_LAYER_MODE_SCREEN);
         texture(f, texture_christmas_eve, GIMP_LAYER_MODE_SCREEN);
       }},
      {60, "the grey overlaid", false,
       [](Frame &f) {
         effects::color_layer(f, 62, 62, 62, GIMP_LAYER_MODE_SCREEN);
         texture(f, texture_pick_light_1, GIMP_LAYER_MODE_SCREEN);
         texture(f, texture_pick_light_2, GIMP_LAYER_MODE_SCREEN);
       },
       [](Frame &f) {
         effects::color_layer(f, 62, 62, 62, GIMP_LAYER_MODE_OVERLAY);
         texture(f, texture_pick_light_1, GIMP_LAYER_MODE_SCREEN);
         texture(f, texture_pick_light_2, GIMP_LAYER_MODE_SCREEN);
       }},
      {69, "both merges clipped to the layer", true,
       [](Frame &f) {
         const effects::TextureBlend blends[] = {{.mode = GIMP_LAYER_MODE_SCREEN},
                                                 {.mode = GIMP_LAYER_MODE_OVERLAY, .merge = GIMP_CLIP_TO_IMAGE}};
         effects::texture_layers(f, texture_color_pencil, blends);
       },
       [](Frame &f) {
         const effects::TextureBlend blends[] = {{.mode = GIMP_LAYER_MODE_SCREEN},
                                                 {.mode = GIMP_LAYER_MODE_OVERLAY}};
         effects::texture_layers(f, texture_color_pencil, blends);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect);
    Image rendered = order_fixture(c.small_layer), listed = order_fixture(c.small_layer),
          otherwise = order_fixture(c.small_layer);
    GimpDrawable *result = render(rendered.image.get(), c.effect);
    GimpDrawable *expected = rebuild(listed.image.get(), c.listed);
    ASSERT_EQ(bounds(result), bounds(expected));
    EXPECT_LE(max_difference(pixels(result), pixels(expected)), 1);
    GimpDrawable *other = rebuild(otherwise.image.get(), c.otherwise);
    EXPECT_TRUE(!(bounds(other) == bounds(result)) || max_difference(pixels(result), pixels(other)) > 6)
        << "the fixture cannot tell it from " << c.other;
  }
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

// Screen never darkens: the gradients are at least what the curves, or
// without curves the photo, gave each channel.
TEST(PrettleRecipes, GradientsScreenedNeverDarken)
{
  struct Case {
    gint32 effect;
    const GridRows *rows;
  };
  for (const Case c : {Case{74, &beam_gradient}, Case{75, nullptr}, Case{78, &rainbow_gradient},
                       Case{80, nullptr}}) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect);
    Image rendered = photo(60, 90), graded = photo(60, 90);
    const std::vector<Pixel> result = pixels(render(rendered.image.get(), c.effect));
    const std::vector<Pixel> floor =
        pixels(rebuild(graded.image.get(), [&](Frame &f) { if (c.rows) curves(f, *c.rows); }));
    int lighter = 0;
    for (std::size_t i = 0; i < result.size(); ++i)
      for (int ch = 0; ch < 3; ++ch) {
        ASSERT_GE(result[i][ch], floor[i][ch]) << "pixel " << i << ", channel " << ch;
        lighter += result[i][ch] > floor[i][ch] + 4;
      }
    EXPECT_GT(lighter, int(result.size())) << "the gradient shows";
  }
}

// Bronze turns every bright red, from x = 0.74902 up (191 of 255, a
// perceptual value as in GIMP's Curves dialog), into nearly the same red,
// 0.729412 (186).
TEST(PrettleRecipes, BronzeFlattensBrightReds)
{
  Image image = photo(32, 2);
  std::vector<Pixel> reds;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 32; ++x)
      reds.push_back(y == 0 ? Pixel{226 + x * 29 / 31, 90, 60, 255} : Pixel{40 + 5 * x, 90, 60, 255});
  put(GIMP_DRAWABLE(image.layer), reds);
  const std::vector<Pixel> result = pixels(render(image.image.get(), 28));
  for (int x = 0; x < 32; ++x)
    EXPECT_NEAR(result[x][0], 0.729412 * 255, 2) << "red " << reds[x][0];
  EXPECT_GT(result[63][0] - result[32][0], 100) << "darker reds keep their range";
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
