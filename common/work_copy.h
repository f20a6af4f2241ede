// Where the plug-ins do their work, and how the result reaches the user's
// layer.  The work happens on a copy of the layer in a scratch image, so
// that the layer itself keeps all it has (mode, opacity, name, offsets,
// locks, tattoo, parasites) and only its pixels change, written back through
// the image's selection like a filter's.
#pragma once

#include <libgimp/gimp.h>

#include "plugin_support.h"
#include "reduced_copy.h"
#include "work_steps.h"

#include <utility>

namespace plugin {

// A scratch image of the canvas of the drawable's image, with the same base
// type, precision and colour profile, holding a copy of the drawable's
// pixels as its one layer: in the same place, visible, Normal at full
// opacity, selected.  No selection, no undo.
struct WorkCopy {
  ScratchImage image;
  GimpLayer *layer;
};
WorkCopy work_copy_new(GimpDrawable *drawable);

// Writes the pixels of `result` (a layer of a scratch image with the canvas
// of the drawable's image) over the drawable's own bounds, as one undo step:
// through the selection of the drawable's image, or everywhere, the
// selection staying as it was.  Pixels outside `result` stay as they were.
// False when GIMP refused the write.
// Never grows the drawable; nothing is written (and true returned) where
// the selection misses it.
enum class Through { selection, everything };
bool write_back(GimpDrawable *result, GimpDrawable *drawable, Through through = Through::selection);

// Whether the image has a selection and none of it lies on the drawable: a
// run through the selection then has nothing to change, as GIMP's own
// filters do.
bool selection_misses(GimpDrawable *drawable);

// The drawable's counterpart in `copy`, a duplicate of the drawable's
// image: the layer at the same place in the layer tree (a duplicate's
// tattoos are numbered anew), or nullptr.
GimpLayer *counterpart(GimpImage *copy, GimpDrawable *drawable);

// The side of the square a dialog's preview fits in: the smaller of 480 and
// the longer side of the image as it was when the run began.
gint preview_size(gint width, gint height);

// What a dialog's preview shows: a duplicate of the drawable's image, with
// its other layers and its selection, reduced to fit the preview square
// (never enlarged), undo disabled.  `layer` is the drawable's counterpart.
// The dialogs make it in pieces (below); this one-piece form is what the
// tests and benchmarks hold those pieces to.
struct PreviewCopy {
  ScratchImage image;
  GimpLayer *layer;
};
PreviewCopy preview_copy_new(GimpDrawable *drawable);

// The size of w x h reduced to fit a square of `size`, never enlarged,
// rounded as gimp_image_scale is given it.
std::pair<gint, gint> reduced_size(gint w, gint h, gint size);

// Whether the drawable alone is its image's picture: the only layer, at the
// canvas's place and size, visible, Normal at full opacity, no mask.
bool drawable_is_the_picture(GimpDrawable *drawable);

// Queues on `steps` what makes `drawable`'s preview copy, as
// preview_copy_new makes it, into `copy`, a step at a time so that a dialog
// can show its first frame before it exists: nothing is made before the
// first step, and the copy is complete once the last has run.  A drawable
// that is the whole picture (not indexed nor a group, no selection) is
// reduced a strip at a time into an image of its own with one layer of its
// type; anything else as a reduced copy of the whole image
// (reduced_copy.h).  `steps` and `copy` stay in place while the steps wait.
void queue_preview_copy(WorkSteps &steps, GimpDrawable *drawable, PreviewCopy &copy);

// A preview copy with the steps still to make it, in place.
struct PreviewCopyPieces {
  explicit PreviewCopyPieces(GimpDrawable *drawable) { queue_preview_copy(steps, drawable, copy); }
  PreviewCopyPieces(const PreviewCopyPieces &) = delete;
  PreviewCopyPieces &operator=(const PreviewCopyPieces &) = delete;

  WorkSteps steps;
  PreviewCopy copy{};  // complete once `steps` is done
};

}  // namespace plugin
