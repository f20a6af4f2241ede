// The ripped edge: a layer of the border colour over the photo, masked by
// the chosen texture stretched to the image and inverted, merged down at the
// border opacity.  The colour shows where the texture is dark.
#pragma once

#include "texture_library.h"

// The chosen mask as a pixbuf (a built-in stream, else the user's picture as
// decoded at the pick), or nullptr when there is none.
GdkPixbuf *texture_pixbuf(const FrayedgeValues &values);

// Gives `target` the pixels of `source` with the ripped edge of `values`
// composited in: the edge is made on a copy of `source` in a scratch image of
// its canvas, as if the layer were Normal at full opacity, and written into
// `target` (a layer of the same place on a canvas of the same size, often
// `source` itself) through its image's selection.  Nothing happens without a
// mask; false then, or when GIMP refused the write.  Leaves the context's
// foreground at the border colour.
bool frayedge(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values);
