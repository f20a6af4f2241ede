// Curves and levels as GIMP's own Curves and Levels dialogs apply them: on
// perceptual (sRGB-encoded) values, whatever the drawable's precision and
// whichever way this GIMP's procedures work.
#pragma once

#include <libgimp/gimp.h>

#include <functional>
#include <span>

namespace effects {

// GIMP's smooth curve through the (x, y) pairs `points`.
void perceptual_curves(GimpDrawable *drawable, GimpHistogramChannel channel, std::span<const double> points);

// Readies the curves through these point lists, about to be applied, in
// one go (on GIMPs where that takes work).
void prepare_curves(std::span<const std::span<const double>> lists);

// A tone GIMP applies to each value of each pixel on its own (curves,
// levels, a blend with a constant colour), as the calls that apply it to a
// drawable; they give the drawable that then holds the result (a merge
// makes a new one).
using ChannelTone = std::function<GimpDrawable *(GimpDrawable *)>;

// An 8-bit RGB layer holds 256 values per channel, so what such a tone
// makes of it is three tables of 256 entries: GIMP fills them, applying the
// tone to a row of those values in the layer's own format, and the layer is
// looked up in one pass instead of one pass of GIMP's per call.  False, with
// nothing done, for any other layer, and where the user has a selection,
// which GIMP's own filters would keep to.
bool tone_by_tables(GimpDrawable *drawable, const ChannelTone &tone);

// GIMP's levels, inputs and outputs unclamped.
void perceptual_levels(GimpDrawable *drawable, GimpHistogramChannel channel, double low_input, double high_input,
                       double gamma, double low_output, double high_output);

}  // namespace effects
