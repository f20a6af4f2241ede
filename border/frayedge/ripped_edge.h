// The ripped edge: a layer of the border colour over the photo, masked by
// the chosen texture stretched to the image and inverted, merged down at the
// border opacity.  The colour shows where the texture is dark.
#pragma once

#include "texture_library.h"

// The chosen mask as a pixbuf (a built-in stream, else the user's picture as
// decoded at the pick), or nullptr when there is none.
GdkPixbuf *texture_pixbuf(const FrayedgeValues &values);

// Fills `mask` (width x height at (0, 0)) with the inverted, stretched
// texture: a layer "texture" is made from `pixbuf` above the selected layer,
// scaled, inverted in linear light, copied and pasted into the mask, then
// removed.  GIMP's clipboard keeps the inverted texture.
void mask_transfer(GimpImage *image, GimpLayerMask *mask, GdkPixbuf *pixbuf, gdouble opacity, gint width,
                   gint height);

// Composites the ripped edge of `values` into the image's selected layer;
// nothing happens without a texture.  Leaves the context's foreground at the
// border colour.
void frayedge(GimpImage *image, const FrayedgeValues &values, gint width, gint height);
