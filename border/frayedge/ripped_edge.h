// The ripped edge: a layer of the border colour over the photo, masked by
// the chosen texture stretched to the image and inverted, merged down at the
// border opacity.  The colour shows where the texture is dark.
#pragma once

#include "texture_library.h"
#include "work_copy.h"

#include <vector>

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

// The masks a preview has used, stretched to its canvas and inverted, kept
// for the rest of the dialog in a scratch image of that canvas: a colour or
// opacity change, or a mask picked again, takes its mask from here.  A mask
// is known by its built-in stream, or by the picture a pick decoded: every
// pick of a user's file decodes it anew, so a file that changed in between
// is stretched anew.
struct StretchedTextures {
  plugin::WorkCopy image;  // the canvas, type, precision and profile of the preview's layer
  struct Texture {
    const guint8 *stream;
    plugin::ObjectPtr<GdkPixbuf> picture;
    GimpLayer *layer;
  };
  std::vector<Texture> textures;  // the latest last
};
StretchedTextures stretched_textures_new(GimpDrawable *source);

// The mask of `values` in `kept`, stretched there unless it is, and made the
// latest; false without a mask.
bool stretched_texture_keep(const FrayedgeValues &values, StretchedTextures &kept);

// The built-in mask `stream` stretched into `kept` before any pick of it, as
// the one used longest ago, when it is not there and a place is free (it
// takes none from a mask the user picked); false when nothing was done.
bool stretched_texture_ahead(const guint8 *stream, StretchedTextures &kept);

// frayedge for a preview: the same pixels, the mask taken from or added to
// `kept` (made from `source`), and GIMP's clipboard left as it was.
bool frayedge_preview(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values,
                      StretchedTextures &kept);
