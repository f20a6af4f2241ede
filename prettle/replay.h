// What the user did in the dialog, as data: the effects stacked in turn,
// each with the opacity it had when the next one came and the slider values
// that adjusted it, and how that list makes a picture at any size.
#pragma once

#include <libgimp/gimp.h>

#include <string>
#include <vector>

#include "values.h"

namespace plugin {
class Progress;
}
namespace effects {
struct Window;
}

// Levels of the Brightness and Contrast sliders, in 0..255 before GIMP's
// 0..1 scale: positive brightness lowers the input white point, negative
// brightness the output white point; contrast k = contrast / 50 * 62
// narrows the input range (k > 0) or the output range (k < 0) by k at both
// ends.
struct Levels {
  gint low_input = 0;
  gint high_input = 255;
  gint low_output = 0;
  gint high_output = 255;
  bool operator==(const Levels &) const = default;
};

constexpr Levels levels_for(gint32 brightness, gint32 contrast)
{
  Levels levels;
  if (brightness > 0)
    levels.high_input = 255 - brightness;
  else if (brightness < 0)
    levels.high_output = 255 + brightness;
  const gint k = gint(contrast / 50.0 * 62.0);  // truncated towards zero
  if (k > 0) {
    levels.low_input += k;
    levels.high_input -= k;
  } else if (k < 0) {
    levels.low_output -= k;
    levels.high_output += k;
  }
  return levels;
}

namespace replay {

// One layer of the stack.  The first stage has no effect: its values adjust
// the photo itself.  A later stage's effect runs on everything below it,
// merged; its values adjust the effect layer, which is then merged down at
// its opacity.
struct Stage {
  gint32 effect = 0;
  gdouble opacity = 100.0;
  PrettleValues values;  // only the slider fields (sliders::table) are read
};
using History = std::vector<Stage>;

// The slider values applied to `layer`.  `scale` is the layer's pixels
// per pixel of the photo: Definition's radius is in pixels of the photo.
void adjust_layer(GimpDrawable *layer, const PrettleValues &values, double scale);

// Merges a stage's effect layer (the image's selected layer, at its
// opacity) down into the picture below it and selects the result.  An
// effect layer that covers that picture exactly, opaque, in Normal mode at
// full opacity, takes its place instead: the same pixels, without GIMP
// compositing the two.  `scale` is the image's pixels per pixel of the
// photo.  nullptr when GIMP refused the merge.
GimpLayer *merge_stage(GimpImage *image, GimpLayer *layer, double scale);

// What the progress bar says while a stage is applied: the effect's name,
// or "Adjustments" for a stage of sliders alone, with the stage's place,
// "Warm, 1 of 3"; the name alone for a look of one stage.
std::string stage_text(const Stage &stage, std::size_t number, std::size_t count);

// Applies the stages to `image` (a work copy whose first selected layer is
// the photo), in order; the merged result is left selected.  With
// `progress`, its bar follows the stages from `from` to `to`.
void apply(GimpImage *image, const History &history, double scale, plugin::Progress *progress = nullptr,
           double from = 0.0, double to = 1.0);

// The same at full size on a crop of the picture, which `window` places in
// the canvas (its layer bounds those of the photo's layer to begin with), to
// make `keep` (a part of the canvas): the crop's pixels are those of the same
// part of the full-size result wherever they lie at least reach(history)
// pixels inside the crop or on the canvas's edge.  Between stages the crop
// shrinks to the margin that the stages after need around `keep`; `window`
// follows it.
void apply(GimpImage *image, const History &history, effects::Window &window, const GeglRectangle &keep);

// How far from a pixel, in pixels of the photo, the history reads the photo
// to make it.
gint reach(const History &history);

}  // namespace replay
