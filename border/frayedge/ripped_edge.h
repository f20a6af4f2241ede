// The ripped edge: the border colour over the photo, masked by the chosen
// texture stretched to the image and inverted, at the border opacity, as a
// colour layer so masked and merged down would lay it.  The colour shows
// where the texture is dark.  GIMP stretches the texture in a scratch image;
// the edge is composed in the plug-in's memory and written into the photo's
// pixels once: GIMP's clipboard, buffers, patterns and context stay as the
// user left them.
#pragma once

#include "texture_library.h"
#include "work_copy.h"

#include <string>
#include <vector>

// The chosen mask as a pixbuf (a built-in stream, else the user's picture as
// decoded at the pick), or nullptr when there is none.
GdkPixbuf *texture_pixbuf(const FrayedgeValues &values);

// What became of a write: nothing to change (no mask, opacity 0, or a mask
// clear over all of the layer within the selection), the pixels written, or
// GIMP refused a step, `reason` saying why.
struct EdgeOutcome {
  enum class What { unchanged, written, refused } what;
  std::string reason;
};

// Gives `target` the pixels of `source` with the ripped edge of `values`
// composited in, as if the layer were Normal at full opacity, written into
// `target` (a layer of the same place on a canvas of the same size, often
// `source` itself) through its image's selection, as one undo step of its
// image.  When nothing would change, nothing is written and no undo step is
// left.
EdgeOutcome frayedge(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values);

// The masks a preview has used, stretched to its canvas, kept
// for the rest of the dialog in a scratch image of that canvas: a colour or
// opacity change, or a mask picked again, takes its mask from here.  A mask
// is known by its built-in stream, or by the picture a pick decoded: every
// pick of a user's file decodes it anew, so a file that changed in between
// is stretched anew.
struct StretchedTextures {
  plugin::WorkCopy image;  // the canvas, type, precision and profile of the preview's layer; no layer of it
  struct Texture {
    const guint8 *stream;
    plugin::ObjectPtr<GdkPixbuf> picture;
    GimpLayer *layer;
  };
  std::vector<Texture> textures;  // the latest last
};
StretchedTextures stretched_textures_new(GimpDrawable *source);

// The mask of `values` in `kept`, stretched there unless it is, and made the
// latest; false without a mask or when GIMP refused the stretch.
bool stretched_texture_keep(const FrayedgeValues &values, StretchedTextures &kept);

// The built-in mask `stream` stretched into `kept` before any pick of it, as
// the one used longest ago, when it is not there and a place is free (it
// takes none from a mask the user picked); false when nothing was done.
bool stretched_texture_ahead(const guint8 *stream, StretchedTextures &kept);

// frayedge for a preview: the same composition, the mask taken from or added
// to `kept` (made from `source`), and `target` always written, also when the
// edge leaves the photo as it is; false without a mask or when GIMP refused
// a step.
bool frayedge_preview(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values,
                      StretchedTextures &kept);
