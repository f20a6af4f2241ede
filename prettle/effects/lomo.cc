// The LOMO page: film and camera looks, mostly tone curves, with vignette or
// paper textures for three of them and grain for one.
#include "recipes.h"

#include "prettle_textures.h"

namespace effects {

namespace {

constexpr GridRows classic_lomo_rows{
    /* red   */ {0.00043, 0.034226, 0.156268, 0.337497, 0.542195, 0.728355, 0.862534, 0.942754, 0.994413},
    /* green */ {0.000167, 0.023472, 0.139498, 0.318074, 0.520901, 0.705862, 0.84938, 0.952092, 0.994484},
    /* blue  */ {0.000377, 0.030137, 0.16017, 0.335944, 0.545279, 0.71969, 0.867722, 0.965811, 0.99511},
};

// Vignette, tone curve on the merged picture, second vignette.
void classic_lomo(Frame &frame)
{
  texture_layer(frame, texture_classic_LOMO_1, {.mode = GIMP_LAYER_MODE_OVERLAY});
  rgb_curves(GIMP_DRAWABLE(frame.layer), classic_lomo_rows);
  texture_layer(frame, texture_classic_LOMO_2, {.mode = GIMP_LAYER_MODE_MULTIPLY});
}

constexpr GridRows retro_lomo_rows{
    /* red   */ {0.009477, 0.066342, 0.21157, 0.391796, 0.576389, 0.745091, 0.875015, 0.959604, 0.989234},
    /* green */ {0.07598, 0.176692, 0.294329, 0.415297, 0.536491, 0.65123, 0.751355, 0.843675, 0.921772},
    /* blue  */ {0.246068, 0.310134, 0.373558, 0.435251, 0.503361, 0.565592, 0.629995, 0.690267, 0.751997},
};

// Faded colours with film grain.
void retro_lomo(Frame &frame)
{
  rgb_curves(GIMP_DRAWABLE(frame.layer), retro_lomo_rows);
  // A pixel of a reduced copy averages 1 / scale² pixels of the photo, whose
  // independent grain then has 1 / scale of its spread.
  rgb_noise(frame, 0.03 * frame.scale);
}

constexpr GridRows gothic_style{
    /* red   */ {0.003922, 0.011765, 0.07451, 0.2, 0.380392, 0.584314, 0.784314, 0.933333, 1},
    /* green */ {0.003922, 0.039216, 0.160784, 0.317647, 0.501961, 0.682353, 0.843137, 0.952941, 1},
    /* blue  */ {0.003922, 0.007843, 0.058824, 0.172549, 0.34902, 0.556863, 0.768627, 0.929412, 1},
};

// Each channel holds its first value over the next grid point (red) or the
// next two (green, blue): flat, lifted shadows.
constexpr GridRows film{
    /* red   */ {0.101961, 0.101961, 0.164706, 0.333333, 0.521569, 0.701961, 0.85098, 0.956863, 1},
    /* green */ {0.192157, 0.192157, 0.192157, 0.329412, 0.517647, 0.698039, 0.85098, 0.956863, 1},
    /* blue  */ {0.266667, 0.266667, 0.266667, 0.290196, 0.470588, 0.658824, 0.827451, 0.94902, 1},
};

constexpr GridRows hdr{
    /* red   */ {0.003922, 0.015686, 0.207843, 0.396078, 0.556863, 0.698039, 0.811765, 0.909804, 1},
    /* green */ {0.003922, 0.015686, 0.2, 0.384314, 0.541176, 0.682353, 0.8, 0.901961, 1},
    /* blue  */ {0.054902, 0.121569, 0.262745, 0.407843, 0.537255, 0.662745, 0.780392, 0.890196, 1},
};

constexpr GridRows classic_hdr{
    /* red   */ {0.054902, 0.070588, 0.243137, 0.407843, 0.552941, 0.678431, 0.780392, 0.866667, 0.94902},
    /* green */ {0.007843, 0.023529, 0.207843, 0.388235, 0.541176, 0.682353, 0.796078, 0.898039, 0.996078},
    /* blue  */ {0.258824, 0.294118, 0.372549, 0.45098, 0.521569, 0.592157, 0.654902, 0.717647, 0.776471},
};

constexpr GridRows yellow_dark_corner_rows{
    /* red   */ {0.093137, 0.125134, 0.227, 0.372794, 0.537491, 0.706434, 0.852155, 0.953969, 0.996078},
    /* green */ {0.092647, 0.125205, 0.227129, 0.372871, 0.537711, 0.706357, 0.851153, 0.95324, 0.996078},
    /* blue  */ {0.003922, 0.02981, 0.143778, 0.305764, 0.488796, 0.672134, 0.833704, 0.94801, 0.996078},
};

// Graded first, then the cream vignette over it.
void yellow_dark_corner(Frame &frame)
{
  rgb_curves(GIMP_DRAWABLE(frame.layer), yellow_dark_corner_rows);
  texture_layer(frame, texture_yellowing_dark_corners, {.mode = GIMP_LAYER_MODE_MULTIPLY});
}

constexpr GridRows impression{
    /* red   */ {0.113725, 0.213975, 0.323494, 0.460137, 0.621504, 0.716847, 0.766909, 0.817666, 0.862745},
    /* green */ {0.2, 0.317329, 0.407881, 0.535429, 0.682828, 0.770688, 0.813005, 0.852891, 0.902716},
    /* blue  */ {0.317714, 0.364205, 0.417294, 0.495841, 0.61271, 0.719834, 0.795937, 0.845977, 0.883024},
};

constexpr GridRows deep_blue_tear_rain{
    /* red   */ {0.003922, 0.094118, 0.254902, 0.439216, 0.603922, 0.745098, 0.85098, 0.941176, 0.992157},
    /* green */ {0.019608, 0.164706, 0.337255, 0.509804, 0.666667, 0.784314, 0.878431, 0.941176, 0.992157},
    /* blue  */ {0.133333, 0.333333, 0.494118, 0.643137, 0.760784, 0.85098, 0.913725, 0.964706, 0.988235},
};

constexpr GridRows purple_sensation{
    /* red   */ {0.003922, 0.003922, 0.14902, 0.345098, 0.541176, 0.72549, 0.870588, 0.960784, 1},
    /* green */ {0.003922, 0.003922, 0.003922, 0.27451, 0.521569, 0.713725, 0.862745, 0.952941, 1},
    /* blue  */ {0.007843, 0.070588, 0.313725, 0.513725, 0.682353, 0.811765, 0.905882, 0.968627, 1},
};

// Red flattens to 0.729412 from x = 0.74902 up, so bright reds become one
// bronze; blue holds 0.45098 over its first four points.
constexpr GridRows bronze{
    /* red   */ {0.003922, 0.078431, 0.196078, 0.341176, 0.494118, 0.65098, 0.729412, 0.729412, 0.729412},
    /* green */ {0.003922, 0.078431, 0.196078, 0.341176, 0.494118, 0.65098, 0.792157, 0.913725, 0.92549},
    /* blue  */ {0.45098, 0.45098, 0.45098, 0.45098, 0.494118, 0.65098, 0.792157, 0.913725, 1},
};

void recall(Frame &frame)
{
  texture_layer(frame, texture_recall, {.mode = GIMP_LAYER_MODE_MULTIPLY});
}

constexpr RecipeEntry recipes[] = {
    {12, classic_lomo},
    {13, retro_lomo},
    {14, graded<gothic_style>, rgb_only},
    {15, graded<film>, rgb_only},
    {16, graded<hdr>, rgb_only},
    {17, graded<classic_hdr>, rgb_only},
    {22, yellow_dark_corner},
    {25, graded<impression>, rgb_only},
    {26, graded<deep_blue_tear_rain>, rgb_only},
    {27, graded<purple_sensation>, rgb_only},
    {28, graded<bronze>, rgb_only},
    {30, recall},
};
static_assert(lists_page(recipes, catalogue::lomo_effects), "the LOMO recipes follow the catalogue's page");

}  // namespace

std::span<const RecipeEntry> lomo_recipes()
{
  return recipes;
}

}  // namespace effects
