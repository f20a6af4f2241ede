// What the user did in the dialog, as data: the effects stacked in turn,
// each with the opacity it had when the next one came and the slider values
// that adjusted it, and how that list makes a picture at any size.
#pragma once

#include <libgimp/gimp.h>

#include <vector>

#include "prettle.h"

namespace replay {

// One layer of the stack.  The first stage has no effect: its values adjust
// the photo itself.  A later stage's effect runs on everything below it,
// merged; its values adjust the effect layer, which is then merged down at
// its opacity.
struct Stage {
  gint32 effect = 0;
  gdouble opacity = 100.0;
  PrettleValues values;  // only the eight slider fields are read
};
using History = std::vector<Stage>;

// Whether any of the eight slider values is set.
bool any_adjustment(const PrettleValues &values);

// The eight slider values applied to `layer`.  `scale` is the layer's pixels
// per pixel of the photo: Definition's radius is in pixels of the photo.
void adjust_layer(GimpDrawable *layer, const PrettleValues &values, double scale);

// Applies the stages to `image` (a work copy whose first selected layer is
// the photo), in order; the merged result is left selected.  With
// `progress`, GIMP's progress bar follows the stages.
void apply(GimpImage *image, const History &history, double scale, bool progress = false);

}  // namespace replay
