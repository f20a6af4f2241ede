// What frayedge's preview shows at full size: any region of the layer as OK
// would leave it, the edge composed on request from the photo's own pixels
// and the part of the stretched mask under the region alone.
#pragma once

#include <libgimp/gimp.h>

#include <memory>

#include "full_size_view.h"
#include "texture_library.h"

namespace edge_area {

struct Edge;

// The edge of `values` (its mask, colour and opacity, copied) on `drawable`,
// as frayedge(drawable, drawable, values) composes it: the mask stretched
// onto the image's canvas by the stretch OK uses, rendered only under each
// region asked for.  Kept in memory: the mask picture at its own size (the
// scratch image it is read from is deleted at once) and the stretched mask
// in tiles of 128 x 128 as regions make them, up to 32 MB (the tiles used
// longest ago go first).  nullptr without a mask or when GIMP refused a step.
std::shared_ptr<const Edge> edge_new(GimpDrawable *drawable, const FrayedgeValues &values);

// The layer's canvas (its own size) and its renderers: `after` = the region
// of the layer as OK leaves it, written through the image's selection;
// `before` = the layer's region as it is.  Without an edge, both show the
// layer.  With a selection, `after` merges the region through it in a
// scratch image of the region's size, as GIMP merges OK's pixels, and
// deletes it before returning; otherwise it makes no image.  The renderers
// of one edge share its tiles: call them from one thread (the main loop's).
ui::FullSizeView full_size_view(GimpDrawable *drawable, std::shared_ptr<const Edge> edge);

// One view a choice: the stretch of the mask is kept while the mask stays
// (a colour or opacity changes only the composition), and dropped for
// another mask.
class Views {
 public:
  explicit Views(GimpDrawable *drawable) : drawable_{drawable} {}
  ui::FullSizeView view(const FrayedgeValues &values);

 private:
  GimpDrawable *drawable_;
  const guint8 *stream_ = nullptr;
  plugin::ObjectPtr<GdkPixbuf> picture_;  // the user's picture the stretch was made of
  std::shared_ptr<const Edge> edge_;
};

}  // namespace edge_area
