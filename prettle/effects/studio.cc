// The Studio page: colour grades, nearly all of them tone curves alone; one
// cuts saturation first, two add a texture, one grades in Lab.
#include "recipes.h"
#include "lab_planes.h"

#include "prettle_textures.h"

namespace effects {

namespace {

constexpr GridRows elegant_rows{
    /* red   */ {0.000171, 0.04756, 0.162212, 0.329729, 0.520206, 0.704597, 0.849098, 0.971076, 0.996078},
    /* green */ {0.007843, 0.063296, 0.177207, 0.326921, 0.494137, 0.653138, 0.799763, 0.903914, 0.94902},
    /* blue  */ {0.031373, 0.103265, 0.214688, 0.347533, 0.485165, 0.619805, 0.751388, 0.868222, 0.94902},
};

// Saturation cut only: hue, lightness and overlap stay at 0.
void elegant(Frame &frame)
{
  hue_saturation(GIMP_DRAWABLE(frame.layer), GIMP_HUE_RANGE_ALL, 0.0, 0.0, -40.0, 0.0);
  rgb_curves(GIMP_DRAWABLE(frame.layer), elegant_rows);
}

constexpr GridRows little_fresh{
    /* red   */ {0.002975, 0.135413, 0.271797, 0.420642, 0.587088, 0.672206, 0.781208, 0.881668, 0.993149},
    /* green */ {0.00107, 0.123393, 0.2543, 0.377336, 0.486582, 0.607331, 0.722174, 0.858206, 0.992154},
    /* blue  */ {0.003917, 0.098807, 0.234746, 0.378388, 0.520273, 0.633239, 0.748242, 0.862234, 0.964176},
};

constexpr GridRows classic_studio{
    /* red   */ {0.002941, 0.105177, 0.276869, 0.449951, 0.615011, 0.765528, 0.884498, 0.964439, 0.996641},
    /* green */ {0.00098, 0.023976, 0.117564, 0.26857, 0.450785, 0.640827, 0.82128, 0.944143, 0.994046},
    /* blue  */ {0.001705, 0.091176, 0.255272, 0.426934, 0.59993, 0.749604, 0.879809, 0.96303, 0.994565},
};

constexpr GridRows retro{
    /* red   */ {0.011765, 0.050275, 0.163976, 0.316983, 0.493141, 0.67117, 0.829955, 0.941938, 0.988797},
    /* green */ {0.044118, 0.081048, 0.181188, 0.327417, 0.493717, 0.658936, 0.811563, 0.915557, 0.956299},
    /* blue  */ {0.24763, 0.268491, 0.32523, 0.405204, 0.497829, 0.588839, 0.675181, 0.73161, 0.752075},
};

constexpr GridRows pink_lady{
    /* red   */ {0.003922, 0.196078, 0.356863, 0.509804, 0.647059, 0.760784, 0.858824, 0.937255, 1},
    /* green */ {0.003922, 0.180392, 0.329412, 0.478431, 0.611765, 0.729412, 0.831373, 0.921569, 1},
    /* blue  */ {0.003922, 0.168627, 0.317647, 0.458824, 0.592157, 0.709804, 0.819608, 0.913725, 1},
};

// Applied to L, a and b: the blue row, which falls and rises again, bends
// the yellow-blue axis.
constexpr GridRows meiru_color_rows{
    /* red   */ {0.003922, 0.132068, 0.270845, 0.400251, 0.526639, 0.64437, 0.777614, 0.890458, 0.998224},
    /* green */ {0.247059, 0.258731, 0.288818, 0.362942, 0.494041, 0.613636, 0.736961, 0.86051, 0.905882},
    /* blue  */ {0.766094, 0.762986, 0.70898, 0.587155, 0.507613, 0.478932, 0.45803, 0.434199, 0.454517},
};

// The curves act on the L, a and b planes (lab_planes.h).  GIMP cannot
// split a grayscale photo into Lab; its procedures say so.
void meiru_color(Frame &frame)
{
  if (gimp_image_get_base_type(frame.image) == GIMP_RGB)
    lab_plane_curves(frame.layer, meiru_color_rows);
  else
    lab_plane_curves_by_procedures(frame, meiru_color_rows);
}

constexpr GridRows ice_spirit{
    /* red   */ {0.007843, 0.141176, 0.286275, 0.423529, 0.552941, 0.67451, 0.792157, 0.898039, 1},
    /* green */ {0.007843, 0.184314, 0.360784, 0.517647, 0.654902, 0.768627, 0.866667, 0.945098, 1},
    /* blue  */ {0.007843, 0.211765, 0.407843, 0.576471, 0.717647, 0.827451, 0.913725, 0.972549, 1},
};

constexpr GridRows japanese{
    /* red   */ {0.098039, 0.188479, 0.329761, 0.496682, 0.657383, 0.787002, 0.864444, 0.900704, 0.917552},
    /* green */ {0.103431, 0.224676, 0.394142, 0.541888, 0.675963, 0.785613, 0.893224, 0.943625, 0.97272},
    /* blue  */ {0.412025, 0.469119, 0.615777, 0.751174, 0.862955, 0.954468, 0.99576, 1, 1},
};

// Free points instead of the standard grid: 10, 10 and 6 values.
void new_japanese(Frame &frame)
{
  constexpr double red[] = {0, 0.042969, 0.35061, 0.320312, 0.621951, 0.566406, 0.847561, 0.632812, 1, 0.769531};
  constexpr double green[] = {0, 0.03125, 0.125, 0.144531, 0.5, 0.523438, 0.881098, 0.738281, 1, 0.882812};
  constexpr double blue[] = {0, 0, 0.121951, 0.039062, 1, 0.972656};
  curves(GIMP_DRAWABLE(frame.layer), GIMP_HISTOGRAM_RED, red);
  curves(GIMP_DRAWABLE(frame.layer), GIMP_HISTOGRAM_GREEN, green);
  curves(GIMP_DRAWABLE(frame.layer), GIMP_HISTOGRAM_BLUE, blue);
}

constexpr GridRows milk_rows{
    /* red   */ {0.309804, 0.392252, 0.496494, 0.59757, 0.684511, 0.76806, 0.84333, 0.917231, 0.992213},
    /* green */ {0.299346, 0.395641, 0.498204, 0.597187, 0.680991, 0.762936, 0.841731, 0.910444, 0.980896},
    /* blue  */ {0.296899, 0.400465, 0.501991, 0.59869, 0.685437, 0.766052, 0.84214, 0.913442, 0.981385},
};

// The white frame goes on first and is graded with the photo.
void milk(Frame &frame)
{
  texture_layer(frame, texture_milk, {.mode = GIMP_LAYER_MODE_SCREEN, .opacity = 20.0});
  rgb_curves(GIMP_DRAWABLE(frame.layer), milk_rows);
}

constexpr GridRows old_photos_rows{
    /* red   */ {0.030719, 0.094286, 0.215434, 0.446688, 0.744585, 0.854446, 0.909348, 0.948601, 0.975656},
    /* green */ {0.111275, 0.172338, 0.301636, 0.462942, 0.615155, 0.736568, 0.807584, 0.874171, 0.892938},
    /* blue  */ {0.333451, 0.42325, 0.517089, 0.591683, 0.631057, 0.658333, 0.678149, 0.67855, 0.677872},
};

// The photo is graded first; the scratches go on ungraded.
void old_photos(Frame &frame)
{
  rgb_curves(GIMP_DRAWABLE(frame.layer), old_photos_rows);
  texture_layer(frame, texture_old_photos, {.mode = GIMP_LAYER_MODE_SCREEN});
}

constexpr GridRows warm_yellow{
    /* red   */ {0.00098, 0.065574, 0.213677, 0.383298, 0.556855, 0.726149, 0.864046, 0.958157, 0.996641},
    /* green */ {0.005882, 0.107837, 0.276792, 0.452811, 0.617782, 0.763782, 0.886822, 0.965223, 0.996993},
    /* blue  */ {0.000495, 0.035825, 0.14948, 0.305398, 0.491352, 0.670305, 0.838898, 0.951301, 0.994118},
};

constexpr GridRows blues{
    /* red   */ {0.003922, 0.321569, 0.541176, 0.713725, 0.831373, 0.905882, 0.952941, 0.980392, 1},
    /* green */ {0.003922, 0.266667, 0.466667, 0.627451, 0.756863, 0.847059, 0.917647, 0.964706, 1},
    /* blue  */ {0.007843, 0.286275, 0.505882, 0.682353, 0.811765, 0.901961, 0.960784, 0.988235, 0.996078},
};

constexpr GridRows cold_blue{
    /* red   */ {0.00004, 0.008043, 0.066237, 0.184771, 0.359165, 0.568527, 0.772928, 0.927927, 0.993301},
    /* green */ {0.001961, 0.069848, 0.214185, 0.386385, 0.560533, 0.722231, 0.8656, 0.958973, 0.996979},
    /* blue  */ {0.006332, 0.225447, 0.425338, 0.585919, 0.72479, 0.833296, 0.92224, 0.9759, 0.995237},
};

// Its blue row is that of Warm Yellow.
constexpr GridRows cold_green{
    /* red   */ {0.000058, 0.013332, 0.092201, 0.228389, 0.407339, 0.610095, 0.797573, 0.937331, 0.993303},
    /* green */ {0.008824, 0.140109, 0.324052, 0.497982, 0.655209, 0.789734, 0.900202, 0.969304, 0.997007},
    /* blue  */ {0.000495, 0.035825, 0.14948, 0.305398, 0.491352, 0.670305, 0.838898, 0.951301, 0.994118},
};

constexpr GridRows purple_fantasy{
    /* red   */ {0.003922, 0.184314, 0.376471, 0.533333, 0.662745, 0.788235, 0.878431, 0.941176, 1},
    /* green */ {0.003922, 0.113725, 0.243137, 0.407843, 0.623529, 0.760784, 0.847059, 0.92549, 1},
    /* blue  */ {0.007843, 0.309804, 0.505882, 0.603922, 0.709804, 0.784314, 0.854902, 0.929412, 1},
};

constexpr GridRows cold_purple{
    /* red   */ {0.004412, 0.137411, 0.308078, 0.470911, 0.617224, 0.745202, 0.851077, 0.936608, 0.991056},
    /* green */ {0.033824, 0.044738, 0.16169, 0.319742, 0.492767, 0.662258, 0.830133, 0.94038, 0.996802},
    /* blue  */ {0.140723, 0.295178, 0.504249, 0.648502, 0.757808, 0.853601, 0.928529, 0.975401, 0.992089},
};

constexpr RecipeEntry recipes[] = {
    {33, elegant, rgb_only},
    {34, graded<little_fresh>, rgb_only},
    {35, graded<classic_studio>, rgb_only},
    {36, graded<retro>, rgb_only},
    {37, graded<pink_lady>, rgb_only},
    {38, meiru_color, rgb_only},
    {39, graded<ice_spirit>, rgb_only},
    {41, graded<japanese>, rgb_only},
    {42, new_japanese, rgb_only},
    {43, milk},
    {46, old_photos},
    {47, graded<warm_yellow>, rgb_only},
    {48, graded<blues>, rgb_only},
    {49, graded<cold_blue>, rgb_only},
    {50, graded<cold_green>, rgb_only},
    {51, graded<purple_fantasy>, rgb_only},
    {52, graded<cold_purple>, rgb_only},
};
static_assert(lists_page(recipes, catalogue::studio_effects), "the Studio recipes follow the catalogue's page");

}  // namespace

std::span<const RecipeEntry> studio_recipes()
{
  return recipes;
}

const GridRows &meiru_color_grade()
{
  return meiru_color_rows;
}

}  // namespace effects
