// The Art page: pencil sketches, coloured pencil, television scan lines and a
// relief.
#include "recipes.h"

#include "prettle_textures.h"

namespace effects {

namespace {

// The grey photo colour-dodged with its own blurred negative.
void sketch(Frame &frame)
{
  black_and_white(frame.image, GIMP_DRAWABLE(frame.layer));
  GimpLayer *copy = layer_copy(frame);
  gimp_layer_set_mode(copy, GIMP_LAYER_MODE_DODGE);
  invert(GIMP_DRAWABLE(copy));
  gaussian_blur(GIMP_DRAWABLE(copy), 20.0);
  levels(GIMP_DRAWABLE(copy), 0.0, 1.0, 1.0, 0.0, 0.984314);
  merge_down(frame, copy, GIMP_CLIP_TO_BOTTOM_LAYER);
}

constexpr GridRows life_sketch_rows{
    /* red   */ {0.07451, 0.105882, 0.203391, 0.325314, 0.451172, 0.582024, 0.717003, 0.855324, 0.995987},
    /* green */ {0.070588, 0.102941, 0.205857, 0.330846, 0.457491, 0.591683, 0.724243, 0.859604, 0.996069},
    /* blue  */ {0.062745, 0.110294, 0.223629, 0.355159, 0.490793, 0.626121, 0.753347, 0.877884, 0.996034},
};

void life_sketch(Frame &frame)
{
  desaturate(GIMP_DRAWABLE(frame.layer));
  texture_layer(frame, texture_life_sketch_1, {.mode = GIMP_LAYER_MODE_OVERLAY, .opacity = 60.0});
  texture_layer(frame, texture_life_sketch_2, {.mode = GIMP_LAYER_MODE_SCREEN});
  rgb_curves(GIMP_DRAWABLE(frame.layer), life_sketch_rows);
}

// Each channel holds its first value over the next grid point.
constexpr GridRows classic_sketch_rows{
    /* red   */ {0.035294, 0.035294, 0.1, 0.219095, 0.37381, 0.541166, 0.697497, 0.850874, 0.996065},
    /* green */ {0.015686, 0.015686, 0.085098, 0.206671, 0.357512, 0.526512, 0.687917, 0.845067, 0.996069},
    /* blue  */ {0.001961, 0.001961, 0.05439, 0.18087, 0.328319, 0.497803, 0.66589, 0.835076, 0.996066},
};

void classic_sketch(Frame &frame)
{
  desaturate(GIMP_DRAWABLE(frame.layer));
  texture_layer(frame, texture_classic_sketch_1, {.mode = GIMP_LAYER_MODE_SCREEN});
  texture_layer(frame, texture_classic_sketch_2, {.mode = GIMP_LAYER_MODE_SCREEN});
  rgb_curves(GIMP_DRAWABLE(frame.layer), classic_sketch_rows);
  texture_layer(frame, texture_classic_sketch_3, {.mode = GIMP_LAYER_MODE_MULTIPLY});
}

// One texture twice: screened and clipped to the layer, then overlaid and
// clipped to the image.
void color_pencil(Frame &frame)
{
  constexpr TextureBlend blends[] = {
      {.mode = GIMP_LAYER_MODE_SCREEN, .merge = GIMP_CLIP_TO_BOTTOM_LAYER},
      {.mode = GIMP_LAYER_MODE_OVERLAY, .merge = GIMP_CLIP_TO_IMAGE},
  };
  texture_layers(frame, texture_color_pencil, blends);
}

void tv_lines(Frame &frame)
{
  // TRANSLATORS: the name of one of GIMP's own patterns, which GIMP looks up
  // untranslated; translate it only where GIMP's pattern has another name.
  pattern_layer(frame, {.pattern = N_("Stripes Fine"),
                        .type = GIMP_RGBA_IMAGE,
                        .opacity = 60.0,
                        .mode = GIMP_LAYER_MODE_MULTIPLY,
                        .merge = GIMP_CLIP_TO_IMAGE});
}

// The photo against a copy of itself shifted diagonally by two pixels; the
// frame where the two do not overlap becomes mid grey.  The offsets are
// absolute, whatever the layer's were.
void relief(Frame &frame)
{
  GimpLayer *copy = layer_copy(frame);
  gimp_layer_set_offsets(frame.layer, 1, -1);
  gimp_layer_set_offsets(copy, -1, 1);
  gimp_layer_set_mode(copy, GIMP_LAYER_MODE_GRAIN_EXTRACT);
  merge_down(frame, copy, GIMP_CLIP_TO_IMAGE);
  edge_fill(frame, 0.5, 0.5, 0.5);
}

constexpr RecipeEntry recipes[] = {
    {66, sketch},
    {67, life_sketch},
    {68, classic_sketch},
    {69, color_pencil},
    {70, tv_lines},
    {72, relief},
};
static_assert(lists_page(recipes, catalogue::art_effects), "the Art recipes follow the catalogue's page");

}  // namespace

std::span<const RecipeEntry> art_recipes()
{
  return recipes;
}

}  // namespace effects
