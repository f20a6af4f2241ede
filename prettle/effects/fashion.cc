// The Fashion page: texture overlays, two of them over a solid colour layer,
// three with a tone curve before or after the texture.
#include "recipes.h"

#include "fine_detail.h"
#include "prettle_textures.h"

namespace effects {

namespace {

constexpr GridRows bright_red_rows{
    /* red   */ {0.001183, 0.13114, 0.353431, 0.538498, 0.690185, 0.804008, 0.900806, 0.988271, 1},
    /* green */ {0.000098, 0.097098, 0.286323, 0.458654, 0.611045, 0.744221, 0.858522, 0.96854, 1},
    /* blue  */ {0.000369, 0.10032, 0.285806, 0.459693, 0.612676, 0.745027, 0.86028, 0.967918, 1},
};

// The rays go on first and are graded with the photo.
void bright_red(Frame &frame)
{
  texture_layer(frame, texture_bright_red, {.mode = GIMP_LAYER_MODE_SCREEN});
  rgb_curves(GIMP_DRAWABLE(frame.layer), bright_red_rows);
}

// On a reduced copy the Overlay comes from the photo's fine detail: the
// light blue bends its every channel sharply at mid grey.
void christmas_eve(Frame &frame)
{
  if (frame.detail)
    overlay_color_from_detail(frame, *frame.detail, 156, 208, 240);
  else
    color_layer(frame, 156, 208, 240, GIMP_LAYER_MODE_OVERLAY);
  texture_layer(frame, texture_christmas_eve, {.mode = GIMP_LAYER_MODE_SCREEN});
}

constexpr GridRows night_view_rows{
    /* red   */ {0.003922, 0.181978, 0.348183, 0.498116, 0.630567, 0.74615, 0.848447, 0.939235, 1},
    /* green */ {0.002451, 0.182281, 0.347678, 0.495968, 0.629733, 0.747508, 0.852278, 0.937573, 1},
    /* blue  */ {0.00524, 0.182529, 0.347919, 0.496757, 0.63862, 0.753394, 0.852676, 0.94877, 1},
};

// The photo is graded first; the bokeh goes on ungraded.
void night_view(Frame &frame)
{
  rgb_curves(GIMP_DRAWABLE(frame.layer), night_view_rows);
  texture_layer(frame, texture_night_view, {.mode = GIMP_LAYER_MODE_SCREEN});
}

void astral(Frame &frame)
{
  texture_layer(frame, texture_astral, {.mode = GIMP_LAYER_MODE_SOFTLIGHT});
}

constexpr GridRows colorful_glow_rows{
    /* red   */ {0.151307, 0.322524, 0.448847, 0.575643, 0.686567, 0.782251, 0.867647, 0.945974, 1},
    /* green */ {0.141176, 0.29387, 0.430463, 0.557343, 0.673448, 0.772324, 0.84951, 0.933274, 0.991523},
    /* blue  */ {0.141529, 0.292286, 0.434369, 0.557046, 0.669468, 0.77236, 0.858682, 0.932288, 0.987544},
};

void colorful_glow(Frame &frame)
{
  rgb_curves(GIMP_DRAWABLE(frame.layer), colorful_glow_rows);
  texture_layer(frame, texture_colorful_glow, {.mode = GIMP_LAYER_MODE_SCREEN});
}

// Three merges into one result: the grey, then each texture in turn.
void pick_light(Frame &frame)
{
  color_layer(frame, 62, 62, 62, GIMP_LAYER_MODE_SCREEN);
  texture_layer(frame, texture_pick_light_1, {.mode = GIMP_LAYER_MODE_SCREEN, .name = "texture 1"});
  texture_layer(frame, texture_pick_light_2, {.mode = GIMP_LAYER_MODE_SCREEN, .name = "texture 2"});
}

void glass_drops(Frame &frame)
{
  texture_layer(frame, texture_glass_drops, {.mode = GIMP_LAYER_MODE_SCREEN});
}

constexpr RecipeEntry recipes[] = {
    {53, bright_red},
    {.effect = 54, .recipe = christmas_eve, .fine_detail = true},
    {56, night_view},
    {57, astral},
    {58, colorful_glow},
    {60, pick_light},
    {64, glass_drops},
};
static_assert(lists_page(recipes, catalogue::fashion_effects), "the Fashion recipes follow the catalogue's page");

}  // namespace

std::span<const RecipeEntry> fashion_recipes()
{
  return recipes;
}

}  // namespace effects
