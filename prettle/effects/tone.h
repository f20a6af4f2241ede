// Curves and levels as GIMP's own Curves and Levels dialogs apply them: on
// perceptual (sRGB-encoded) values, whatever the drawable's precision and
// whichever way this GIMP's procedures work.
#pragma once

#include <libgimp/gimp.h>

#include <span>

namespace effects {

// GIMP's smooth curve through the (x, y) pairs `points`.
void perceptual_curves(GimpDrawable *drawable, GimpHistogramChannel channel, std::span<const double> points);

// Readies the curves through these point lists, about to be applied, in
// one go (on GIMPs where that takes work).
void prepare_curves(std::span<const std::span<const double>> lists);

// GIMP's levels, inputs and outputs unclamped.
void perceptual_levels(GimpDrawable *drawable, GimpHistogramChannel channel, double low_input, double high_input,
                       double gamma, double low_output, double high_output);

}  // namespace effects
