// The Art page: pencil sketches, coloured pencil, television scan lines and a
// relief.
#include "recipes.h"

#include "prettle_textures.h"

#include <gegl.h>

namespace effects {

namespace {

// The grey photo colour-dodged with its own blurred negative.
void sketch(Frame &frame)
{
  black_and_white(frame.image, GIMP_DRAWABLE(frame.layer));
  GimpLayer *copy = layer_copy(frame);
  gimp_layer_set_mode(copy, GIMP_LAYER_MODE_DODGE);
  invert(GIMP_DRAWABLE(copy));
  gaussian_blur(GIMP_DRAWABLE(copy), 20.0 * frame.scale);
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

// The photo against a copy of itself shifted diagonally by two pixels, around
// where the layer lies; the result keeps the layer's bounds, and the one-pixel
// frame where the two do not overlap becomes mid grey.
void relief(Frame &frame)
{
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(GIMP_DRAWABLE(frame.layer), &x, &y);
  const gint w = gimp_drawable_get_width(GIMP_DRAWABLE(frame.layer));
  const gint h = gimp_drawable_get_height(GIMP_DRAWABLE(frame.layer));
  // An opaque layer leaves only the frame translucent after the merge.
  const bool opaque = !gimp_drawable_has_alpha(GIMP_DRAWABLE(frame.layer));
  GimpLayer *copy = layer_copy(frame);
  gimp_layer_set_offsets(frame.layer, x + 1, y - 1);
  gimp_layer_set_offsets(copy, x - 1, y + 1);
  gimp_layer_set_mode(copy, GIMP_LAYER_MODE_GRAIN_EXTRACT);
  merge_down(frame, copy, GIMP_EXPAND_AS_NECESSARY);
  // The merged layer spans both; (x - 1, y - 1) is its corner.
  gimp_layer_resize(frame.layer, w, h, -1, -1);
  // On a reduced copy the shift is `scale` of its pixels, not one: to first
  // order the difference of copies shifted by a fraction of a pixel is that
  // fraction of the difference of copies shifted by one, so the relief's
  // departures from mid grey shrink by the scale.
  if (frame.scale < 1.0) {
    // The grey below covers the frame: without alpha, the levels spare
    // GIMP 3.2 a table of 256 MB (plugin_support.h).
    if (opaque)
      gimp_layer_flatten(frame.layer);
    levels(GIMP_DRAWABLE(frame.layer), 0.0, 1.0, 1.0, 0.5 - 0.5 * frame.scale, 0.5 + 0.5 * frame.scale);
  }

  // The frame lies along the full-size layer's bounds, which a window may
  // hold only part of, or none.  Under 3 pixels wide or high every pixel
  // lies on the frame.
  const GeglRectangle full = full_layer_bounds(frame);
  gimp_image_select_rectangle(frame.image, GIMP_CHANNEL_OP_REPLACE, full.x, full.y, full.width, full.height);
  if (full.width >= 3 && full.height >= 3)
    gimp_image_select_rectangle(frame.image, GIMP_CHANNEL_OP_SUBTRACT, full.x + 1.0, full.y + 1.0,
                                full.width - 2.0, full.height - 2.0);
  if (frame.window && gimp_selection_is_empty(frame.image)) {
    // At full size an empty selection (the frame wholly off the canvas)
    // fills the whole layer; a window that misses a frame on the canvas
    // has nothing to fill.
    const Window &window = *frame.window;
    const GeglRectangle inner{window.layer.x + 1, window.layer.y + 1, window.layer.width - 2,
                              window.layer.height - 2};
    const GeglRectangle canvas{0, 0, window.width, window.height};
    GeglRectangle on_canvas{};
    const bool frame_off_canvas = !gegl_rectangle_intersect(&on_canvas, &window.layer, &canvas) ||
                                  (full.width >= 3 && full.height >= 3 && gegl_rectangle_contains(&inner, &canvas));
    if (!frame_off_canvas)
      return;
  }
  plugin::ObjectPtr<GeglColor> grey{plugin::color_from_rgb(0.5, 0.5, 0.5)};
  gimp_context_set_foreground(grey.get());
  gimp_drawable_edit_fill(GIMP_DRAWABLE(frame.layer), GIMP_FILL_FOREGROUND);
  gimp_selection_none(frame.image);
}

constexpr RecipeEntry recipes[] = {
    {.effect = 66, .recipe = sketch, .reach = blur_reach(20.0)},
    {67, life_sketch},
    {68, classic_sketch},
    {69, color_pencil},
    {70, tv_lines},
    // The copies shifted by a pixel each way, and the pixel that a crop's
    // edge leaves half covered.
    {.effect = 72, .recipe = relief, .reach = 2},
};
static_assert(lists_page(recipes, catalogue::art_effects), "the Art recipes follow the catalogue's page");

}  // namespace

std::span<const RecipeEntry> art_recipes()
{
  return recipes;
}

}  // namespace effects
