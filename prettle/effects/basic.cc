// The Basic page: simple tonal and colour treatments.
#include "recipes.h"

namespace effects {

namespace {

// A bright, blurred glow: a levelled, blurred copy screened over the photo.
void soft_light(Frame &frame)
{
  GimpLayer *copy = layer_copy(frame);
  levels(GIMP_DRAWABLE(copy), 0.078431, 1.0, 1.0, 0.0, 1.0);
  gaussian_blur(GIMP_DRAWABLE(copy), 15.0 * frame.scale);
  gimp_layer_set_mode(copy, GIMP_LAYER_MODE_SCREEN);
  gimp_layer_set_opacity(copy, 35.0);
  merge_down(frame, copy, GIMP_CLIP_TO_IMAGE);
}

// Red and green lifted, blue left alone.
void warm(Frame &frame)
{
  constexpr double red[] = {0, 0.082031, 0.405488, 0.621094, 0.954268, 1};
  constexpr double green[] = {0, 0, 0.503049, 0.636719, 1, 1};
  curves(GIMP_DRAWABLE(frame.layer), GIMP_HISTOGRAM_RED, red);
  curves(GIMP_DRAWABLE(frame.layer), GIMP_HISTOGRAM_GREEN, green);
}

void sharpen(Frame &frame)
{
  if (frame.scale == 1.0)
    filter(GIMP_DRAWABLE(frame.layer), "gegl:unsharp-mask", Number{"scale", 0.5});
  else  // GEGL's default radius, 3 pixels of the photo
    filter(GIMP_DRAWABLE(frame.layer), "gegl:unsharp-mask", Number{"scale", 0.5}, Number{"std-dev", 3.0 * frame.scale});
}

void soft(Frame &frame)
{
  gaussian_blur(GIMP_DRAWABLE(frame.layer), 0.8 * frame.scale);
}

void strong_contrast(Frame &frame)
{
  constexpr GridRow red{0.003922, 0.039216, 0.105882, 0.235294, 0.537255, 0.768627, 0.858824, 0.929412, 1};
  constexpr GridRow green{0.003922, 0.027451, 0.117647, 0.286275, 0.576471, 0.780392, 0.890196, 0.952941, 1};
  constexpr GridRow blue{0.003922, 0.05098, 0.133333, 0.294118, 0.568627, 0.772549, 0.87451, 0.941176, 1};
  rgb_curves(GIMP_DRAWABLE(frame.layer), red, green, blue);
}

void smart_color(Frame &frame)
{
  constexpr GridRow red{0.001012, 0.126695, 0.279821, 0.428038, 0.5677, 0.699439, 0.821423, 0.953474, 0.997988};
  constexpr GridRow green{0.004278, 0.107139, 0.225961, 0.346578, 0.472647, 0.602136, 0.730046, 0.873495, 0.996787};
  constexpr GridRow blue{0.000105, 0.060601, 0.146772, 0.26268, 0.408053, 0.566459, 0.691468, 0.847356, 0.999226};
  rgb_curves(GIMP_DRAWABLE(frame.layer), red, green, blue);
}

void black_and_white_effect(Frame &frame)
{
  black_and_white(frame.image, GIMP_DRAWABLE(frame.layer));
}

void invert_effect(Frame &frame)
{
  invert(GIMP_DRAWABLE(frame.layer));
}

constexpr RecipeEntry recipes[] = {
    {.effect = 1, .recipe = soft_light, .reach = blur_reach(15.0)},
    {2, warm, rgb_only},
    {.effect = 3, .recipe = sharpen, .reach = blur_reach(unsharp_std_dev)},
    {.effect = 4, .recipe = soft, .reach = blur_reach(0.8)},
    {6, strong_contrast, rgb_only},
    {7, smart_color, rgb_only},
    {9, black_and_white_effect, rgb_only},
    {10, invert_effect},
};
static_assert(lists_page(recipes, catalogue::basic_effects), "the Basic recipes follow the catalogue's page");

}  // namespace

std::span<const RecipeEntry> basic_recipes()
{
  return recipes;
}

}  // namespace effects
