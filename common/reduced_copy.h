// Reduced copies of a photo made a step at a time, so that a dialog can
// make them between the user's events: each step is a small part of the
// work (a layer scaled, a strip of a large one, the selection), none of
// them long on the main loop.
#pragma once

#include <libgimp/gimp.h>

#include "plugin_support.h"
#include "work_steps.h"

namespace plugin {

// Source pixels a strip covers: a strip is one piece of a dialog's main
// loop, and GIMP scales this many in a small part of a frame's time even on
// a loaded machine (tools/bench/bench-dialog prints the longest piece).
inline constexpr double strip_pixels = 3e6;

// Rows of a drawable of `width` x `height` pixels reduced to
// `reduced_height` rows that one strip of `strip` source pixels makes.
gint strip_rows(gint width, gint height, gint reduced_height, double strip = strip_pixels);

// Rows [r0, r1) of `target`, the reduction of `source` to the target's
// size: the source's rows they come from (and a margin) cropped from a
// copy of it in the target's image and scaled onto the grid a scale of the
// whole drawable has.  A layer's mask goes with it into the target's mask.
// A channel as source is in the target's image and the target a channel.
void reduce_rows(GimpDrawable *source, GimpDrawable *target, gint r0, gint r1);

// A duplicate of an image on its way to `width` x `height`: what
// gimp_image_scale makes of it (layers and their masks, modes, opacities,
// offsets, visibility and locks, the channels and the selection), the
// layers that fit a strip scaled as it scales them and the larger ones and
// the channels in strips of `strip` source pixels.  Undo is disabled on
// it.  The steps hold the image's items, not the copy: it may move.
struct ReducedCopy {
  ScratchImage image;
  WorkSteps steps;  // complete once none is left
};
ReducedCopy reduced_copy_begin(GimpImage *image, gint width, gint height, double strip = strip_pixels);

}  // namespace plugin
