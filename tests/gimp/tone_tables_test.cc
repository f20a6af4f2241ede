// Curves applied through tables that GIMP fills, against GIMP's curves on
// the whole layer: the same pixels.
#include "gimp_test_support.h"

#include "effects/steps.h"

namespace {

using namespace gimp_test;

// Red bent hard, green turned over, blue lifted from black: every level
// lands somewhere else.
constexpr effects::GridRows rows{
    /* red   */ {0.0, 0.02, 0.08, 0.2, 0.5, 0.8, 0.92, 0.98, 1.0},
    /* green */ {1, 0.878431, 0.752941, 0.627451, 0.501961, 0.376471, 0.25098, 0.12549, 0},
    /* blue  */ {0.3, 0.35, 0.42, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0},
};

struct Case {
  const char *name;
  GimpPrecision precision;
  bool alpha;      // alpha from 0 to 255 along each row
  bool selection;  // the user's: GIMP's curves keep to it
};

Image layer_of(const Case &c)
{
  Image image = photo(64, 48, GIMP_RGB, c.precision, c.alpha);
  if (c.alpha) {
    std::vector<Pixel> p = pixels(GIMP_DRAWABLE(image.layer));
    for (std::size_t i = 0; i < p.size(); ++i)
      p[i][3] = int(i % 64) * 4;
    put(GIMP_DRAWABLE(image.layer), p);
  }
  if (c.selection)
    gimp_image_select_ellipse(image.image.get(), GIMP_CHANNEL_OP_REPLACE, 10, 8, 30, 20);
  return image;
}

TEST(PrettleToneTables, CurvesThroughTablesAreGimpsCurves)
{
  const Case cases[] = {
      {"8-bit perceptual", GIMP_PRECISION_U8_NON_LINEAR, false, false},
      {"8-bit perceptual with alpha", GIMP_PRECISION_U8_NON_LINEAR, true, false},
      {"8-bit linear", GIMP_PRECISION_U8_LINEAR, false, false},
      {"8-bit with a selection", GIMP_PRECISION_U8_NON_LINEAR, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Image tables = layer_of(c), gimp = layer_of(c);
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(tables.layer));
    effects::rgb_curves(GIMP_DRAWABLE(tables.layer), rows);
    effects::grid_curves(GIMP_DRAWABLE(gimp.layer), GIMP_HISTOGRAM_RED, rows.red);
    effects::grid_curves(GIMP_DRAWABLE(gimp.layer), GIMP_HISTOGRAM_GREEN, rows.green);
    effects::grid_curves(GIMP_DRAWABLE(gimp.layer), GIMP_HISTOGRAM_BLUE, rows.blue);
    const std::vector<Pixel> expected = pixels(GIMP_DRAWABLE(gimp.layer));
    EXPECT_GT(max_difference(expected, before), 100) << "the curves change the layer";
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(tables.layer)), expected), 0);
  }
}

// A colour blended over an opaque layer goes through tables; over a layer
// with alpha, opaque as it may be, GIMP merges a layer of it.  The colours
// come out the same.
TEST(PrettleToneTables, AColourBlendedThroughTablesIsGimpsMerge)
{
  for (GimpLayerMode mode : {GIMP_LAYER_MODE_SCREEN, GIMP_LAYER_MODE_OVERLAY}) {
    SCOPED_TRACE(mode);
    Image tables = photo(64, 48), merged = photo(64, 48, GIMP_RGB, GIMP_PRECISION_U8_NON_LINEAR, true);
    effects::Frame by_tables{tables.image.get(), tables.layer, 64, 48};
    effects::Frame by_merge{merged.image.get(), merged.layer, 64, 48};
    const std::vector<Pixel> before = pixels(GIMP_DRAWABLE(tables.layer));
    effects::color_layer(by_tables, 156, 208, 40, mode);
    effects::color_layer(by_merge, 156, 208, 40, mode);
    const std::vector<Pixel> expected = pixels(GIMP_DRAWABLE(by_merge.layer));
    EXPECT_GT(max_difference(expected, before), 50) << "the colour changes the layer";
    EXPECT_EQ(max_difference(pixels(GIMP_DRAWABLE(by_tables.layer)), expected), 0);
    EXPECT_EQ(layer_count(tables.image.get()), 1);
  }
}

}  // namespace
