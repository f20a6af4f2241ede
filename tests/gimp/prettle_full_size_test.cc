// What the preview shows at 50 % and above is rendered from the full-size
// photo a region at a time: each region holds the pixels OK then writes
// there, for every effect, stacked looks with sliders, a feathered
// selection and a layer that is not the whole picture, wherever the region
// lies (a corner, an edge, the middle).
#include "area_compare.h"
#include "gimp_test_support.h"

#include "catalogue.h"
#include "replay.h"
#include "session.h"

#include <gegl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace {

using namespace gimp_test;

// `area` of the canvas as the drawable holds it, transparent where it has
// no pixel.
plugin::ObjectPtr<GdkPixbuf> canvas_area(GimpDrawable *drawable, const GeglRectangle &area)
{
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(drawable, &x, &y);
  return ui::area_pixbuf(drawable, {area.x - x, area.y - y, area.width, area.height});
}

// The project's picture tolerance: one level on at most 0.1 % of pixels.
::testing::AssertionResult within_tolerance(GdkPixbuf *pixbuf, GimpDrawable *drawable, const GeglRectangle &area)
{
  if (!pixbuf)
    return ::testing::AssertionFailure() << "no region rendered";
  if (gdk_pixbuf_get_width(pixbuf) != area.width || gdk_pixbuf_get_height(pixbuf) != area.height)
    return ::testing::AssertionFailure() << "a region of " << gdk_pixbuf_get_width(pixbuf) << " x "
                                         << gdk_pixbuf_get_height(pixbuf);
  const AreaDifference d = area_difference(pixbuf, canvas_area(drawable, area).get());
  // What the renderer reaches, in the log, where it is not exact.
  if (d.max > 0)
    std::cout << "not exact at (" << area.x << ", " << area.y << "): " << d << "\n";
  if (d.within_tolerance())
    return ::testing::AssertionSuccess() << d;
  return ::testing::AssertionFailure() << d;
}

struct Region {
  const char *where;
  GeglRectangle area;
};

// A corner, the middle of the right edge, the middle, and the bottom edge's
// corner of a w x h canvas, each well inside or against its edges.
std::vector<Region> regions(int w, int h, int rw, int rh)
{
  return {{"top left corner", {0, 0, rw, rh}},
          {"right edge", {w - rw, h / 2 - rh / 2, rw, rh}},
          {"middle", {w / 2 - rw / 2, h / 2 - rh / 2, rw, rh}},
          {"bottom right corner", {w - rw, h - rh, rw, rh}}};
}

// Renders every region of `history` on the image's first layer, then lets
// OK write the history, and holds each region to OK's pixels.
void expect_regions_as_ok(GimpImage *image, GimpDrawable *drawable, const replay::History &history,
                          const std::vector<Region> &where)
{
  std::vector<plugin::ObjectPtr<GdkPixbuf>> rendered;
  {
    session::Run run{image, drawable};
    for (const Region &region : where)
      rendered.push_back(run.render_area(region.area, history));
    ASSERT_TRUE(run.write_history(history));
  }
  for (std::size_t i = 0; i < where.size(); ++i)
    EXPECT_TRUE(within_tolerance(rendered[i].get(), drawable, where[i].area)) << where[i].where;
}

replay::History one_effect(gint32 effect)
{
  return {replay::Stage{}, replay::Stage{effect, 100.0, {}}};
}

std::vector<gint32> every_effect()
{
  std::vector<gint32> ids;
  for (int p = 0; p < catalogue::page_count; ++p)
    ids.insert(ids.end(), catalogue::page(p).effects.begin(), catalogue::page(p).effects.end());
  return ids;
}

// A photo large enough that a region in the middle lies farther from the
// edges than any effect reads around a pixel.
constexpr int photo_w = 1600, photo_h = 1066;

TEST(PrettleFullSize, EveryEffectRegionIsOksResult)
{
  const std::vector<gint32> effects = every_effect();
  ASSERT_EQ(effects.size(), 55u);
  Image source = photo(photo_w, photo_h);
  for (gint32 effect : effects) {
    SCOPED_TRACE("effect " + std::to_string(effect));
    plugin::ScratchImage image{gimp_image_duplicate(source.image.get())};
    GimpDrawable *drawable = GIMP_DRAWABLE(plugin::first_selected_layer(image.get()));
    expect_regions_as_ok(image.get(), drawable, one_effect(effect), regions(photo_w, photo_h, 240, 180));
  }
}

// Sliders on the photo and on each effect, three effects at their
// opacities, Definition on two of them: a blur, noise and a texture
// stacked.  (Color Balance, slow in GIMP at any size, is left to the looks
// on a smaller photo below.)
const replay::History stacked_look = [] {
  PrettleValues photo_values{}, first{}, second{}, third{};
  photo_values.brightness = 12;
  photo_values.contrast = 10;
  first.definition = 40;
  first.saturation = -20;
  second.hue = 15;
  third.definition = 25;
  third.contrast = -12;
  return replay::History{{0, 100.0, photo_values}, {1, 70.0, first}, {13, 55.0, second}, {30, 80.0, third}};
}();

// Looks of several stages with every slider, each region as OK writes it.
TEST(PrettleFullSize, StackedLooks)
{
  PrettleValues all{};
  all.brightness = -15;
  all.contrast = 20;
  all.saturation = 25;
  all.hue = -10;
  all.definition = 60;
  all.cyan_red = 12;
  all.magenta_green = -9;
  all.yellow_blue = 7;
  PrettleValues balance{};
  balance.yellow_blue = -20;
  balance.definition = 10;
  const replay::History looks[] = {
      stacked_look,
      {{0, 100.0, all}, {66, 45.0, balance}, {72, 100.0, {}}},
      {{}, {12, 100.0, all}, {70, 35.0, balance}, {54, 90.0, {}}, {4, 100.0, all}},
  };
  Image source = photo(photo_w, photo_h);
  for (const replay::History &look : looks) {
    SCOPED_TRACE("look ending in effect " + std::to_string(look.back().effect));
    plugin::ScratchImage image{gimp_image_duplicate(source.image.get())};
    expect_regions_as_ok(image.get(), GIMP_DRAWABLE(plugin::first_selected_layer(image.get())), look,
                         regions(photo_w, photo_h, 240, 180));
  }
}

// A 24 MP photo: two regions of the screen's size hold OK's pixels, and
// each renders in a small fraction of OK's time (printed, not held to).
TEST(PrettleFullSize, StackedLookOnALargePhoto)
{
  constexpr int w = 6000, h = 4000;
  Image image = photo(w, h);
  const std::vector<Region> where = {{"middle", {2500, 1600, 1000, 700}}, {"left edge", {0, 3000, 1000, 700}}};
  std::vector<plugin::ObjectPtr<GdkPixbuf>> rendered;
  {
    session::Run run{image.image.get()};
    // What single effects of each kind cost there: a tone curve, a blur, a
    // texture, noise; after a first small region, which readies what each
    // process readies once.
    ASSERT_TRUE(run.render_area({0, 0, 16, 16}, one_effect(14)));
    for (gint32 effect : {14, 1, 30, 13}) {
      const auto start = std::chrono::steady_clock::now();
      EXPECT_TRUE(run.render_area(where[0].area, one_effect(effect)));
      std::printf("effect %d, middle: %.3f s\n", int(effect),
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    for (const Region &region : where) {
      const auto start = std::chrono::steady_clock::now();
      rendered.push_back(run.render_area(region.area, stacked_look));
      std::printf("stacked look, %s: %.3f s\n", region.where,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    ASSERT_TRUE(run.write_history(stacked_look));
  }
  for (std::size_t i = 0; i < where.size(); ++i)
    EXPECT_TRUE(within_tolerance(rendered[i].get(), GIMP_DRAWABLE(image.layer), where[i].area)) << where[i].where;
}

// Grayscale and high-precision photos: textures, noise and the pattern
// come out as OK's there too.
TEST(PrettleFullSize, OtherKindsOfPhoto)
{
  struct Kind {
    const char *what;
    GimpImageBaseType base;
    GimpPrecision precision;
    bool alpha;
  };
  const Kind kinds[] = {{"grayscale", GIMP_GRAY, GIMP_PRECISION_U8_NON_LINEAR, false},
                        {"16-bit linear with alpha", GIMP_RGB, GIMP_PRECISION_U16_LINEAR, true}};
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.what);
    Image source = photo(photo_w, photo_h, kind.base, kind.precision, kind.alpha);
    for (gint32 effect : {12, 13, 38, 70, 72}) {
      SCOPED_TRACE("effect " + std::to_string(effect));
      plugin::ScratchImage image{gimp_image_duplicate(source.image.get())};
      expect_regions_as_ok(image.get(), GIMP_DRAWABLE(plugin::first_selected_layer(image.get())), one_effect(effect),
                           regions(photo_w, photo_h, 240, 180));
    }
  }
}

// Through a feathered selection OK mixes the effect with the photo, and
// leaves the photo where nothing is selected; a region that the selection
// misses is the photo.
TEST(PrettleFullSize, FeatheredSelection)
{
  Image image = photo(photo_w, photo_h);
  gimp_image_select_ellipse(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 300, 200, 900, 600);
  gimp_selection_feather(image.image.get(), 60);
  const std::vector<Region> where = {{"selection's edge", {250, 400, 240, 180}},
                                     {"inside", {650, 420, 240, 180}},
                                     {"outside", {1300, 850, 240, 180}}};
  for (gint32 effect : {12, 70, 72}) {
    SCOPED_TRACE("effect " + std::to_string(effect));
    replay::History history = one_effect(effect);
    history.back().values.definition = 30;
    plugin::ScratchImage copy{gimp_image_duplicate(image.image.get())};
    expect_regions_as_ok(copy.get(), GIMP_DRAWABLE(plugin::first_selected_layer(copy.get())), history, where);
  }
}

// A layer smaller than the canvas, at an offset, over another: the regions
// hold the layer's own result where it lies, transparent around it; a
// stage that clips to the image grows the layer to the canvas for the
// stages after it.
TEST(PrettleFullSize, LayerAtAnOffset)
{
  Image image = photo(1200, 800);
  GimpLayer *layer = add_layer(image.image.get(), 900, 600, 200, 130);
  const std::vector<Region> where = {{"layer's corner", {100, 60, 240, 180}},
                                     {"inside the layer", {500, 300, 240, 180}},
                                     {"canvas's corner", {960, 620, 240, 180}}};
  const replay::History histories[] = {one_effect(72), one_effect(13), one_effect(30),
                                       {{}, {1, 100.0, {}}, {72, 60.0, {}}, {13, 100.0, {}}}};
  for (const replay::History &history : histories) {
    SCOPED_TRACE("history of " + std::to_string(history.size()) + " stages ending in effect " +
                 std::to_string(history.back().effect));
    plugin::ScratchImage copy{gimp_image_duplicate(image.image.get())};
    GimpDrawable *drawable = GIMP_DRAWABLE(plugin::first_selected_layer(copy.get()));
    ASSERT_EQ(gimp_drawable_get_width(drawable), gimp_drawable_get_width(GIMP_DRAWABLE(layer)));
    expect_regions_as_ok(copy.get(), drawable, history, where);
  }
  // Before: the layer's pixels where it lies, nothing around it.
  session::Run run{image.image.get()};
  plugin::ObjectPtr<GdkPixbuf> before = run.photo_area(where[0].area);
  EXPECT_TRUE(within_tolerance(before.get(), GIMP_DRAWABLE(layer), where[0].area));
  EXPECT_EQ(gdk_pixbuf_get_pixels(before.get())[3], 0);  // (100, 60) lies outside the layer
}

}  // namespace
