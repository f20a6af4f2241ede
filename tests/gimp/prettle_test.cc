// prettle inside a real GIMP: registration, the run's guards and statuses,
// the non-interactive apply with its "effect" and "opacity" arguments, and
// the engine frame and steps.
#include "gimp_test_support.h"
#include "odd_inputs.h"

#include "catalogue.h"
#include "effects/engine.h"
#include "effects/steps.h"
#include "fixture_textures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using namespace gimp_test;

// The guard tests below also spell this name out inside the message texts they expect, so changing
// the constant alone makes them fail.
constexpr char prettle[] = "plug-in-prettle";

TEST(PrettleRegistration, AsGimpSeesIt)
{
  // The lookup must succeed before anything else is read, hence the fatal check: every later query
  // takes this pointer.
  GimpProcedure *procedure = gimp_pdb_lookup_procedure(gimp_get_pdb(), prettle);
  ASSERT_NE(procedure, nullptr);
  EXPECT_STREQ(gimp_procedure_get_menu_label(procedure), "_Prettle...");
  EXPECT_EQ(menu_paths(procedure), std::vector<std::string>{"<Image>/Filters/Prettle"});
  EXPECT_STREQ(gimp_procedure_get_image_types(procedure), "*");
  EXPECT_STREQ(gimp_procedure_get_help_id(procedure), prettle);
  EXPECT_STREQ(gimp_procedure_get_date(procedure), "21 march 2012");
  EXPECT_STREQ(gimp_procedure_get_blurb(procedure), "Quickly and easily prettle the photo.");
  EXPECT_TRUE(g_str_has_prefix(gimp_procedure_get_help(procedure), "Quickly and easily prettle the photo."));
  EXPECT_NE(std::string{gimp_procedure_get_help(procedure)}.find("\"effect\""), std::string::npos);

  // Both arguments are found by name, so renaming one breaks scripts as well as this test. The
  // cast macros below also need "effect" to be an int and "opacity" a double.
  GParamSpec *effect = gimp_procedure_find_argument(procedure, "effect");
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(G_PARAM_SPEC_INT(effect)->minimum, 0);
  // The range is wider than the set of ids that work: 5, 11 and 79 pass the parameter check and
  // are refused only when the procedure runs, as a guard test below shows.
  EXPECT_EQ(G_PARAM_SPEC_INT(effect)->maximum, 81);
  EXPECT_EQ(G_PARAM_SPEC_INT(effect)->default_value, 0);
  GParamSpec *opacity = gimp_procedure_find_argument(procedure, "opacity");
  ASSERT_NE(opacity, nullptr);
  EXPECT_EQ(G_PARAM_SPEC_DOUBLE(opacity)->minimum, 0.0);
  EXPECT_EQ(G_PARAM_SPEC_DOUBLE(opacity)->maximum, 100.0);
  EXPECT_EQ(G_PARAM_SPEC_DOUBLE(opacity)->default_value, 100.0);
}

// The image as a test can compare it before and after a run.
struct Snapshot {
  // Layers are counted for the image, while pixels come from one drawable, so a change confined to
  // another layer's pixels goes unnoticed.
  int layers;
  std::vector<Pixel> pixels;
  // The defaulted comparison goes member by member, which lets EXPECT_EQ compare a whole state at
  // once.
  bool operator==(const Snapshot &) const = default;
};
// The drawable need not be the one the procedure runs on. The unworkable cases pass the photo's
// own layer here and run on something else.
Snapshot snapshot(GimpImage *image, GimpDrawable *drawable)
{
  return {layer_count(image), pixels(drawable)};
}

TEST(PrettleGuard, AnythingButOneDrawableIsACallingError)
{
  Image image = photo(32, 24);
  GimpLayer *second = add_layer(image.image.get(), 32, 24, 0, 0);
  // Taken after the second layer is added, so the expected layer count already includes it.
  const Snapshot before = snapshot(image.image.get(), GIMP_DRAWABLE(image.layer));
  // No drawable and two drawables are the nearest counts on either side of the one that is
  // accepted.
  const std::vector<std::vector<GimpDrawable *>> cases = {
      {}, {GIMP_DRAWABLE(image.layer), GIMP_DRAWABLE(second)}};
  for (const auto &drawables : cases)
    for (GimpRunMode mode : {GIMP_RUN_NONINTERACTIVE, GIMP_RUN_INTERACTIVE}) {
      SCOPED_TRACE(testing::Message() << drawables.size() << " drawables, mode " << mode);
      // Effect 2 visibly changes a photo when it does run, so an unchanged snapshot shows that the
      // guard stopped the call before any editing.
      const Result result = run_image_procedure(prettle, mode, image.image.get(), drawables, 2);
      EXPECT_EQ(result.status, GIMP_PDB_CALLING_ERROR);
      EXPECT_EQ(result.message, "Procedure 'plug-in-prettle' only works with one drawable.");
      EXPECT_EQ(snapshot(image.image.get(), GIMP_DRAWABLE(image.layer)), before);
    }
}

TEST(PrettleGuard, DrawablesItCannotWorkOnFailAtOnceWithAdvice)
{
  for (const UnworkableDrawable &c : unworkable_drawables())
    for (GimpRunMode mode : {GIMP_RUN_NONINTERACTIVE, GIMP_RUN_INTERACTIVE}) {
      SCOPED_TRACE(testing::Message() << c.what << ", mode " << mode);
      // Each case and mode gets its own photo, because building the unworkable drawable may alter
      // the image.
      Image image = photo(32, 24);
      GimpDrawable *drawable = c.make(image.image.get(), image.layer);
      // The order matters: the snapshot follows c.make, so whatever that adds to the image is part
      // of the expected state and is not blamed on the run.
      const Snapshot before = snapshot(image.image.get(), GIMP_DRAWABLE(image.layer));
      const Result result = run_image_procedure(prettle, mode, image.image.get(), {drawable}, 10);
      // The number of drawables is right here but the drawable itself is unsuitable, so the status
      // is an execution error and not the calling error of the previous test.
      EXPECT_EQ(result.status, GIMP_PDB_EXECUTION_ERROR);
      EXPECT_NE(result.message.find("plug-in-prettle"), std::string::npos) << result.message;
      EXPECT_NE(result.message.find(c.advice), std::string::npos) << result.message;
      EXPECT_EQ(snapshot(image.image.get(), GIMP_DRAWABLE(image.layer)), before);
    }
}

TEST(PrettleGuard, EffectIdsOutsideTheCatalogueAreCallingErrors)
{
  Image image = photo(16, 16);
  const Snapshot before = snapshot(image.image.get(), GIMP_DRAWABLE(image.layer));
  // These ids lie inside the argument's 0 to 81 range, so it is the procedure's own check that has
  // to refuse them.
  for (int effect : {5, 11, 79}) {
    const Result result =
        run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, image.image.get(), {GIMP_DRAWABLE(image.layer)}, effect);
    EXPECT_EQ(result.status, GIMP_PDB_CALLING_ERROR) << effect;
    EXPECT_NE(result.message.find("id " + std::to_string(effect)), std::string::npos) << result.message;
  }
  // One comparison after the loop covers all three runs, since none of them may leave a trace.
  EXPECT_EQ(snapshot(image.image.get(), GIMP_DRAWABLE(image.layer)), before);
}

// The default effect changes nothing at all, not even the undo history:
// Filters > Repeat runs with it.
TEST(PrettleApply, DefaultRunKeepsPixelsAndLayers)
{
  for (GimpRunMode mode : {GIMP_RUN_NONINTERACTIVE, GIMP_RUN_WITH_LAST_VALS}) {
    Image image = photo(40, 30);
    // Resets the dirty state left by building the photo. Without it the last check could not tell
    // the run's changes from the setup's.
    gimp_image_clean_all(image.image.get());
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    // No effect is passed, so the argument keeps its default of 0.
    const Result result = run_image_procedure(prettle, mode, image.image.get(), {GIMP_DRAWABLE(image.layer)});
    EXPECT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    ASSERT_EQ(layer_count(image.image.get()), 1);
    // The layer is looked up again through the selection, because a run may put a new layer in
    // place of the original.
    GimpLayer *after = plugin::first_selected_layer(image.image.get());
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(after)), before), 0);
    EXPECT_FALSE(gimp_image_is_dirty(image.image.get())) << "the run left an undo step";
  }
}

// Linear light <-> 8-bit sRGB, for checks of operations GEGL runs linearly.
double to_linear(int v)
{
  const double c = v / 255.0;
  // The sRGB curve has a straight piece near black: 10 gives 0.0392, which is under the limit, and
  // becomes 0.0030, while 128 gives 0.502 and takes the power branch to about 0.216.
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
int to_srgb(double l)
{
  // The inverse of to_linear. The limit is the other one carried over: 0.04045 / 12.92 is about
  // 0.0031308.
  const double c = l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
  // Clamping comes before scaling, so light outside 0 to 1 ends at 0 or 255. Rounding to nearest
  // takes 0.216 back to 128.
  return int(std::lround(std::clamp(c, 0.0, 1.0) * 255));
}

// Channels count from 0 for red. The list must not be empty, since the sum is divided by its size.
double mean(const std::vector<Pixel> &p, int channel)
{
  double sum = 0;
  for (const Pixel &q : p)
    sum += q[channel];
  return sum / p.size();
}

// Sum of differences between horizontal neighbours: high for sharp pictures.
double roughness(const std::vector<Pixel> &p, int w)
{
  double sum = 0;
  // Pixels are stored row by row, and i % w is zero at the start of a row. With w = 48, pixel 48
  // is therefore not compared with pixel 47, which sits at the far end of the row above. Alpha is
  // left out.
  for (std::size_t i = 1; i < p.size(); ++i)
    if (i % w)
      for (int c = 0; c < 3; ++c)
        sum += std::abs(p[i][c] - p[i - 1][c]);
  return sum;
}

// Standard deviation of R + G + B over the pixels, found in two passes: first the mean, then the
// squared distances from it. Two pixels with sums 0 and 300 have mean 150 and spread 150. More
// contrast gives a higher value, wherever the pixels lie.
double spread(const std::vector<Pixel> &p)
{
  double m = 0, s = 0;
  for (const Pixel &q : p)
    m += q[0] + q[1] + q[2];
  m /= p.size();
  for (const Pixel &q : p)
    s += std::pow(q[0] + q[1] + q[2] - m, 2);
  return std::sqrt(s / p.size());
}

struct BasicCase {
  int effect;
  // The check returns void because ASSERT macros need that. A failing ASSERT leaves only the check
  // itself, so the loop still goes on to the next effect.
  std::function<void(const std::vector<Pixel> &before, const std::vector<Pixel> &after, int w)> check;
};

TEST(PrettleApply, EachBasicEffectThroughTheEffectArgument)
{
  // The checks test properties of the result instead of stored pictures. The factors and offsets
  // demand a clear change in the right direction, so an unchanged copy fails.
  const BasicCase cases[] = {
      {1, [](auto &before, auto &after, int) {
         for (std::size_t i = 0; i < before.size(); ++i)
           for (int c = 0; c < 3; ++c)
             ASSERT_GE(after[i][c], before[i][c]) << "a screened glow never darkens, pixel " << i;
         // Needed beside the pixel loop, which an untouched photo would also pass.
         EXPECT_GT(mean(after, 0), mean(before, 0) + 5);
       }},
      {2, [](auto &before, auto &after, int) {
         for (std::size_t i = 0; i < before.size(); ++i)
           ASSERT_EQ(after[i][2], before[i][2]) << "blue is left alone, pixel " << i;
         // Red has to rise by more than 5 and green by more than 2; with blue fixed, that shifts
         // the picture towards warm tones.
         EXPECT_GT(mean(after, 0), mean(before, 0) + 5);
         EXPECT_GT(mean(after, 1), mean(before, 1) + 2);
       }},
      {3, [](auto &before, auto &after, int w) { EXPECT_GT(roughness(after, w), roughness(before, w) * 1.05); }},
      {4, [](auto &before, auto &after, int w) { EXPECT_LT(roughness(after, w), roughness(before, w) * 0.95); }},
      {6, [](auto &before, auto &after, int) { EXPECT_GT(spread(after), spread(before) * 1.05); }},
      {7, [](auto &before, auto &after, int) { EXPECT_GT(max_difference(before, after), 3); }},
      {9, [](auto &before, auto &after, int) {
         for (std::size_t i = 0; i < before.size(); ++i) {
           // The weights apply to linear light and add up to 1, so a gray pixel keeps its value.
           // Pure red shows the difference: 0.3 in linear light is 149 in sRGB, whereas weighting
           // the 8-bit values would give about 77.
           const double y = 0.3 * to_linear(before[i][0]) + 0.59 * to_linear(before[i][1]) +
                            0.11 * to_linear(before[i][2]);
           // The three channels must match exactly, so comparing red alone with the expected gray
           // is enough below.
           ASSERT_EQ(after[i][0], after[i][1]) << i;
           ASSERT_EQ(after[i][1], after[i][2]) << i;
           ASSERT_NEAR(after[i][0], to_srgb(y), 1) << "weights 0.3, 0.59, 0.11, pixel " << i;
         }
       }},
      {10, [](auto &before, auto &after, int) {
         // The subtraction is done on the sRGB values: 64 becomes 191. Inverting in linear light
         // would give about 249 and fail. The tolerance of 1 allows for rounding.
         for (std::size_t i = 0; i < before.size(); ++i)
           for (int c = 0; c < 3; ++c)
             ASSERT_NEAR(after[i][c], 255 - before[i][c], 1) << "inverted perceptually, pixel " << i;
       }},
  };
  for (const BasicCase &c : cases) {
    SCOPED_TRACE(testing::Message() << "effect " << c.effect);
    Image image = photo(48, 36);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    const Result result = run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                                              {GIMP_DRAWABLE(image.layer)}, c.effect);
    ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
    // The effect's working layers must be merged away by the end of the run.
    ASSERT_EQ(layer_count(image.image.get()), 1);
    GimpLayer *after = plugin::first_selected_layer(image.image.get());
    // The 48 is the row width and must match the width given to photo above.
    c.check(before, pixels(GIMP_DRAWABLE(after)), 48);
  }
}

TEST(PrettleApply, OpacityBlendsTheEffectIntoThePhoto)
{
  // Effect 10 inverts, so the full-strength result is known for each pixel. The test needs only
  // the two ends of the blend and no formula for it.
  for (double opacity : {0.0, 50.0}) {
    SCOPED_TRACE(opacity);
    Image image = photo(20, 20);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(image.layer));
    ASSERT_EQ(run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, image.image.get(), {GIMP_DRAWABLE(image.layer)},
                                  10, opacity)
                  .status,
              GIMP_PDB_SUCCESS);
    const std::vector<Pixel> after = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
    // At zero opacity the photo must come back exactly, with no rounding loss.
    if (opacity == 0.0) {
      EXPECT_EQ(max_difference(before, after), 0);
      continue;
    }
    for (std::size_t i = 0; i < before.size(); ++i)
      for (int c = 0; c < 3; ++c) {
        const int inverted = 255 - before[i][c];
        // Near mid-gray a value and its inverse almost coincide, which leaves no room for the
        // margins below: 120 and 135 differ by only 15, so that channel is skipped.
        if (std::abs(inverted - before[i][c]) < 40)
          continue;
        // Half opacity must land between the two ends, without fixing where. A value of 200
        // inverts to 55, so the result must be above 60 and below 195. Both an unblended and a
        // fully inverted channel fail.
        EXPECT_GT(after[i][c], std::min(before[i][c], inverted) + 5) << i;
        EXPECT_LT(after[i][c], std::max(before[i][c], inverted) - 5) << i;
      }
  }
}

// Every Basic effect on images of every shape GIMP offers: a result, one
// layer where there was one, the layer's bounds kept.
TEST(PrettleApply, BasicEffectsOnImagesOfEveryShape)
{
  struct Shape {
    const char *what;
    int w, h;
    GimpImageBaseType base;
    GimpPrecision precision;
    bool alpha;
    // When set, the run works on a 20 x 12 layer at (7, 9) above the photo, instead of on the
    // photo itself.
    bool small_offset_layer;
  };
  const Shape shapes[] = {
      {"RGB photo", 64, 48, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, false, false},
      {"RGB with alpha", 30, 20, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, true, false},
      {"grayscale", 30, 20, GIMP_GRAY, GIMP_PRECISION_U8_NON_LINEAR, false, false},
      {"grayscale with alpha", 30, 20, GIMP_GRAY, GIMP_PRECISION_U8_NON_LINEAR, true, false},
      {"1 x 1", 1, 1, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, false, false},
      {"16-bit", 30, 20, GIMP_RGB, GIMP_PRECISION_U16_NON_LINEAR, false, false},
      {"32-bit float linear", 30, 20, GIMP_RGB, GIMP_PRECISION_FLOAT_LINEAR, true, false},
      {"layer smaller than the canvas, offset", 60, 40, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, false, true},
  };
  for (const Shape &s : shapes)
    for (gint32 effect : catalogue::page(0).effects) {
      SCOPED_TRACE(testing::Message() << s.what << ", effect " << effect);
      Image image = photo(s.w, s.h, s.base, s.precision, s.alpha);
      GimpLayer *target = image.layer;
      if (s.small_offset_layer)
        target = add_layer(image.image.get(), 20, 12, 7, 9);
      // Counted after the extra layer is added, so the expected number is 2 for the offset case
      // and 1 otherwise.
      const int layers = layer_count(image.image.get());
      const Result result = run_image_procedure(prettle, GIMP_RUN_NONINTERACTIVE, image.image.get(),
                                                {GIMP_DRAWABLE(target)}, effect);
      // A grayscale image cannot take an effect that needs RGB. The expected outcome is then a
      // refusal, and there is no result to measure.
      if (s.base == GIMP_GRAY && effects::needs_rgb(effect)) {
        EXPECT_EQ(result.status, GIMP_PDB_EXECUTION_ERROR);
        continue;
      }
      ASSERT_EQ(result.status, GIMP_PDB_SUCCESS) << result.message;
      EXPECT_EQ(layer_count(image.image.get()), layers);
      GimpLayer *after = plugin::first_selected_layer(image.image.get());
      gint x = 0, y = 0;
      gimp_drawable_get_offsets(GIMP_DRAWABLE(after), &x, &y);
      // Bounds are compared with the layer that was run on, so a result grown to the canvas size
      // would fail the offset case.
      EXPECT_EQ(gimp_drawable_get_width(GIMP_DRAWABLE(after)), s.small_offset_layer ? 20 : s.w);
      EXPECT_EQ(gimp_drawable_get_height(GIMP_DRAWABLE(after)), s.small_offset_layer ? 12 : s.h);
      EXPECT_EQ(x, s.small_offset_layer ? 7 : 0);
      EXPECT_EQ(y, s.small_offset_layer ? 9 : 0);
      // The pixels are read back as RGB, and a gray image must still yield three equal channels.
      if (s.base == GIMP_GRAY) {
        for (const Pixel &p : pixels(GIMP_DRAWABLE(after)))
          ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]);
      }
    }
}

// --- the engine, called directly -------------------------------------------

int position(GimpImage *image, GimpLayer *layer)
{
  // Positions count from 0 at the top of the stack, so a larger number means further down.
  return gimp_image_get_item_position(image, GIMP_ITEM(layer));
}

TEST(PrettleEngine, IdsWithoutARecipeLeaveAnUnchangedCopySelectedAboveTheSource)
{
  // Calling the engine directly skips the procedure's argument checks, which is how 82 and -1,
  // outside the argument's range, can reach it.
  for (gint32 effect : {0, 5, 82, -1}) {
    SCOPED_TRACE(effect);
    Image image = photo(30, 20);
    GimpLayer *source = add_layer(image.image.get(), 12, 10, 3, 4);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(source));
    // The engine is given no layer and works from the selection. The checks below expect it to
    // take the small layer added last, not the photo underneath.
    effects::run_effect(image.image.get(), effect);
    // The photo, the source and the copy. The copy stays separate here, unlike in a run of the
    // procedure, which ends with as many layers as it began with.
    ASSERT_EQ(layer_count(image.image.get()), 3);
    GimpLayer *effect_layer = plugin::first_selected_layer(image.image.get());
    ASSERT_NE(effect_layer, source);
    // One position less than the source means directly above it.
    EXPECT_EQ(position(image.image.get(), effect_layer) + 1, position(image.image.get(), source));
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(effect_layer)), before), 0);
    gint x = 0, y = 0;
    gimp_drawable_get_offsets(GIMP_DRAWABLE(effect_layer), &x, &y);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
  }
}

TEST(PrettleEngine, UsersForegroundAndPatternSurviveEveryEffect)
{
  GeglColor *mine = gegl_color_new("White");
  // Replaces the starting white with a colour whose channels all differ, so that a leftover black,
  // white or gray foreground is noticed.
  gegl_color_set_rgba(mine, 0.2, 0.4, 0.6, 1.0);
  gimp_context_set_foreground(mine);
  GimpPattern *pattern = gimp_pattern_get_by_name("Pine");
  ASSERT_NE(pattern, nullptr);
  gimp_context_set_pattern(pattern);
  // The colour and pattern are set once before the loop, so an effect that fails to restore them
  // also spoils the checks of those after it.
  for (gint32 effect : catalogue::page(0).effects) {
    Image image = photo(16, 16);
    effects::run_effect(image.image.get(), effect);
    GeglColor *now = gimp_context_get_foreground();
    gdouble r, g, b, a;
    gegl_color_get_rgba(now, &r, &g, &b, &a);
    // The getter hands over a new reference, which must be released in each pass.
    g_object_unref(now);
    EXPECT_NEAR(r, 0.2, 1e-6) << effect;
    EXPECT_NEAR(b, 0.6, 1e-6) << effect;
    EXPECT_EQ(gimp_context_get_pattern(), pattern) << effect;
  }
  g_object_unref(mine);
}

// The curves wrapper divides the first point by 4: on black, a first point
// (0, 0.25) becomes (0, 0.0625), a perceptual 16 of 255 as in GIMP's
// Curves dialog.
TEST(PrettleEngine, CurvesWrapperQuartersTheFirstControlPoint)
{
  struct Case {
    double y0;
    int black_becomes;
  };
  // With 0.0 a quarter is still zero, so black has to stay black. With 0.25 the result is 0.0625 x
  // 255, about 16.
  for (const Case c : {Case{0.25, 16}, Case{0.0, 0}}) {
    SCOPED_TRACE(c.y0);
    Image image = photo(8, 1);
    fill(GIMP_DRAWABLE(image.layer), {0, 0, 0, 255});
    const double points[] = {0, c.y0, 1, 1};
    // The points are x, y pairs, here (0, y0) and (1, 1). Only the red curve is changed, which is
    // why green must still be 0 below.
    effects::curves(GIMP_DRAWABLE(image.layer), GIMP_HISTOGRAM_RED, points);
    const Pixel p = pixel(GIMP_DRAWABLE(image.layer), 0, 0);
    EXPECT_NEAR(p[0], c.black_becomes, 1);
    EXPECT_EQ(p[1], 0);
  }
  // The list is changed in place, so every call needs a fresh one.
  double points[] = {0, 0.25, 1, 1};
  Image image = photo(2, 2);
  // The 4 counts doubles, not points: two points take four numbers.
  effects::gimp_curves_spline(GIMP_DRAWABLE(image.layer), GIMP_HISTOGRAM_RED, 4, points);
  EXPECT_DOUBLE_EQ(points[1], 0.0625);
}

TEST(PrettleEngine, SoftLightIsClippedToTheCanvasOtherEffectsKeepTheLayersBounds)
{
  for (gint32 effect : {1, 2}) {
    SCOPED_TRACE(effect);
    Image image = photo(40, 30);
    // The layer reaches 10 pixels past the 40 x 30 canvas on each side, so a clipped result and a
    // kept one differ in both size and offset.
    add_layer(image.image.get(), 60, 50, -10, -10);
    effects::run_effect(image.image.get(), effect);
    GimpDrawable *result = GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()));
    gint x = 0, y = 0;
    gimp_drawable_get_offsets(result, &x, &y);
    if (effect == 1) {
      EXPECT_EQ(gimp_drawable_get_width(result), 40);
      EXPECT_EQ(gimp_drawable_get_height(result), 30);
      EXPECT_EQ(x, 0);
    } else {
      EXPECT_EQ(gimp_drawable_get_width(result), 60);
      EXPECT_EQ(x, -10);
    }
  }
}

// A texture covers the whole image even over a small offset layer, and the
// merge clips it to that layer.
TEST(PrettleEngine, TextureLayersAreStretchedToTheImageAndClippedToTheLayer)
{
  Image image = photo(50, 30);
  GimpLayer *source = add_layer(image.image.get(), 20, 10, 25, 15);
  // The last two numbers are the image's size, not the layer's. The texture is stretched to them.
  effects::Frame frame{image.image.get(), source, 50, 30};
  effects::texture_layer(frame, texture_fixture_rgb, {GIMP_LAYER_MODE_NORMAL});
  EXPECT_EQ(layer_count(image.image.get()), 2);
  // The result is read from the frame and not from source, because the merge leaves its layer
  // there.
  GimpDrawable *result = GIMP_DRAWABLE(frame.layer);
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(result, &x, &y);
  EXPECT_EQ(gimp_drawable_get_width(result), 20);
  EXPECT_EQ(gimp_drawable_get_height(result), 10);
  EXPECT_EQ(x, 25);
  EXPECT_EQ(y, 15);
  // The fixture is 5 x 3 with red = 50 x; stretched to 50 x 30, image
  // column 25 samples the picture at x = 2.05 and column 44 at x = 3.95.
  EXPECT_NEAR(pixel(result, 0, 0)[0], 102, 8);
  // Coordinates are the layer's own, so column 19 is image column 25 + 19 = 44. The check at
  // column 0 is the telling one: a texture stretched over the layer alone would give a red near 0
  // there instead of 102, while the right end would be near 200 either way.
  EXPECT_NEAR(pixel(result, 19, 5)[0], 197, 8);
}

TEST(PrettleEngine, EdgeFillDrawsAOnePixelFrameAndLeavesNoSelection)
{
  struct Case {
    int w, h;
  };
  // The 10 x 8 image has an 8 x 6 interior that must stay black. The other two are nothing but
  // edge, so opposite sides of the frame meet or coincide.
  for (const Case c : {Case{10, 8}, Case{2, 2}, Case{1, 5}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    Image image = photo(c.w, c.h);
    fill(GIMP_DRAWABLE(image.layer), {0, 0, 0, 255});
    // A one-pixel selection is already present. The frame must not be confined to it, and it must
    // be gone afterwards.
    gimp_image_select_rectangle(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 0, 0, 1, 1);
    effects::Frame frame{image.image.get(), image.layer, c.w, c.h};
    effects::edge_fill(frame, 1.0, 1.0, 1.0);
    // Starts as TRUE so that the check passes only if the call really reports an empty selection.
    gboolean non_empty = TRUE;
    gint x1, y1, x2, y2;
    gimp_selection_bounds(image.image.get(), &non_empty, &x1, &y1, &x2, &y2);
    EXPECT_FALSE(non_empty);
    const std::vector<Pixel> p = pixels(GIMP_DRAWABLE(image.layer));
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const bool edge = x == 0 || y == 0 || x == c.w - 1 || y == c.h - 1;
        EXPECT_EQ(p[y * c.w + x][0], edge ? 255 : 0) << x << "," << y;
      }
  }
}

}  // namespace

// --- odd images, layers and sizes ----------------------------------------------

namespace {

Arguments effect_argument(int effect)
{
  // The id is captured by value because the function runs after effect_argument has returned.
  // Opacity is not set, and the nullptr ends the property list.
  return [effect](GimpProcedureConfig *config) { g_object_set(config, "effect", effect, nullptr); };
}

std::vector<gint32> all_effects()
{
  std::vector<gint32> ids;
  // Ids are gathered in page order from the whole catalogue, so a newly added effect joins the
  // tiny-image test without a change here.
  for (int p = 0; p < catalogue::page_count; ++p)
    ids.insert(ids.end(), catalogue::page(p).effects.begin(), catalogue::page(p).effects.end());
  return ids;
}

TEST(PrettleOddInputs, EveryModeAndPrecision)
{
  // Inversion changes every pixel; 22 blends a texture layer; 38 grades the
  // colour in Lab, which a grayscale photo has none of.
  for (const OddImage &o : odd_images())
    for (int effect : {10, 22, 38}) {
      SCOPED_TRACE(testing::Message() << o.what << (o.base == GIMP_GRAY ? " gray" : " RGB")
                                      << (o.alpha ? " with alpha" : "") << ", effect " << effect);
      Image image = photo(o.w, o.h, o.base, o.precision, o.alpha);
      // Of the three effects only 38 needs colour, so only its grayscale runs are to be refused,
      // with the advice to switch to RGB.
      const bool refused = effect == 38 && o.base == GIMP_GRAY;
      expect_outcome(prettle, image.image.get(), GIMP_DRAWABLE(image.layer), effect_argument(effect),
                     refused ? Outcome::refused : Outcome::changed_in_place, "Image > Mode > RGB");
    }
}

TEST(PrettleOddInputs, TinyAndThinImagesTakeEveryEffect)
{
  struct Size {
    int w, h;
    bool every;
  };
  // The two smallest sizes go through the full catalogue. The 2 x 2 and 1 x 5000 images take four
  // chosen ids.
  for (const Size s : {Size{1, 1, true}, Size{3, 1, true}, Size{2, 2, false}, Size{1, 5000, false}})
    for (gint32 effect : s.every ? all_effects() : std::vector<gint32>{10, 22, 38, 72}) {
      SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << ", effect " << effect);
      Image image = photo(s.w, s.h);
      expect_outcome(prettle, image.image.get(), GIMP_DRAWABLE(image.layer), effect_argument(effect),
                     Outcome::succeeded);
      GimpDrawable *after = GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get()));
      // The expected outcome asks only for success, so the size is checked separately: an effect
      // must not grow or crop even a single pixel.
      EXPECT_EQ(gimp_drawable_get_width(after), s.w);
      EXPECT_EQ(gimp_drawable_get_height(after), s.h);
    }
}

TEST(PrettleOddInputs, OddLayersWithAnotherImageOpen)
{
  // This image stays open during all the runs and is never passed to one, so a change to it would
  // mean that a run touched the wrong image.
  Image other = photo(30, 20);
  const std::vector<Pixel> other_before = pixels(GIMP_DRAWABLE(other.layer));
  for (const OddLayer &c : odd_layers()) {
    SCOPED_TRACE(c.what);
    Image image = photo(40, 30);
    GimpDrawable *drawable = c.make(image.image.get(), image.layer);
    // The shared table says "changed" in general terms. For this procedure it is narrowed to a
    // change in place, while other outcomes pass through as they are. Effect 10 is used because
    // inversion shows on the pixels.
    expect_outcome(prettle, image.image.get(), drawable, effect_argument(10),
                   c.outcome == Outcome::changed ? Outcome::changed_in_place : c.outcome, c.advice);
  }
  EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(other.layer)), other_before), 0);
}

TEST(PrettleOddInputs, TwentyFourMegapixels)
{
  // 6000 x 4000 is 24 million pixels. Effect 22 also has to stretch its texture over that whole
  // area before blending.
  Image image = photo(6000, 4000);
  expect_outcome(prettle, image.image.get(), GIMP_DRAWABLE(image.layer), effect_argument(22),
                 Outcome::changed_in_place);
}

}  // namespace
