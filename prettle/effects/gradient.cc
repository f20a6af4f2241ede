// The Gradient page: a coloured diagonal gradient screened over the photo,
// three of them with a tone curve.
#include "recipes.h"

#include "prettle_textures.h"

namespace effects {

namespace {

constexpr TextureBlend screen{.mode = GIMP_LAYER_MODE_SCREEN};

constexpr GridRows beam_gradient_rows{
    /* red   */ {0.003922, 0.041976, 0.156522, 0.317488, 0.499707, 0.68459, 0.845234, 0.957891, 1},
    /* green */ {0.005882, 0.041838, 0.156351, 0.317066, 0.4998, 0.684389, 0.843945, 0.958236, 1},
    /* blue  */ {0.005064, 0.043674, 0.157355, 0.31825, 0.499405, 0.683918, 0.844833, 0.95754, 1},
};

void beam_gradient(Frame &frame)
{
  rgb_curves(GIMP_DRAWABLE(frame.layer), beam_gradient_rows);
  texture_layer(frame, texture_beam_gradient, screen);
}

void sunset_gradient(Frame &frame)
{
  texture_layer(frame, texture_sunset_gradient, screen);
}

constexpr GridRows rainbow_gradient_rows{
    /* red   */ {0.024183, 0.048308, 0.154831, 0.314038, 0.497584, 0.683345, 0.841507, 0.957243, 0.997723},
    /* green */ {0.010784, 0.042665, 0.155542, 0.319728, 0.499008, 0.686299, 0.843454, 0.957699, 0.999459},
    /* blue  */ {0.005853, 0.043693, 0.154759, 0.318024, 0.49993, 0.681052, 0.850097, 0.959228, 0.994901},
};

void rainbow_gradient(Frame &frame)
{
  rgb_curves(GIMP_DRAWABLE(frame.layer), rainbow_gradient_rows);
  texture_layer(frame, texture_rainbow_gradient, screen);
}

void pink_purple_gradient(Frame &frame)
{
  texture_layer(frame, texture_pink_purple_gradient, screen);
}

// Blue holds its first value over the next two grid points.
constexpr GridRows pink_blue_gradient_rows{
    /* red   */ {0.000392, 0.038765, 0.163053, 0.298924, 0.44305, 0.612325, 0.790453, 0.939548, 1},
    /* green */ {0.001569, 0.044421, 0.16112, 0.300417, 0.478406, 0.664685, 0.828593, 0.954235, 1},
    /* blue  */ {0.260784, 0.260784, 0.260784, 0.327074, 0.447592, 0.589356, 0.776297, 0.939428, 1},
};

// The only one graded after the texture: the curves act on the gradient too.
void pink_blue_gradient(Frame &frame)
{
  texture_layer(frame, texture_pink_blue_gradient, screen);
  rgb_curves(GIMP_DRAWABLE(frame.layer), pink_blue_gradient_rows);
}

constexpr RecipeEntry recipes[] = {
    {74, beam_gradient},
    {75, sunset_gradient},
    {78, rainbow_gradient},
    {80, pink_purple_gradient},
    {81, pink_blue_gradient},
};
static_assert(lists_page(recipes, catalogue::gradient_effects), "the Gradient recipes follow the catalogue's page");

}  // namespace

std::span<const RecipeEntry> gradient_recipes()
{
  return recipes;
}

}  // namespace effects
