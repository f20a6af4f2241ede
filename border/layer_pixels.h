// A layer's pixels composed in the plug-in's memory and written back once:
// the border plug-ins read what they change of a photo, lay their colour or
// frame over it as GIMP's Normal mode would, and hand GIMP one shadow
// buffer to merge, instead of a chain of layer operations inside GIMP.
#pragma once

#include <libgimp/gimp.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace layer_pixels {

// Where two pixels are composed: GIMP's Normal mode composites in linear
// light, as RGBA float in the colour space of the layer's format.
const Babl *composite_format(const Babl *layer_format);

// `layer` (RGBA float, straight alpha) over `in`, in place, as GIMP's Normal
// mode at `opacity` composites it (union, as its SSE code computes it): the
// layer's alpha times `mask` (one value a pixel, or none) and the opacity is
// a; the result's alpha a + in_a (1 - a), its colour the two weighed by a and
// in_a (1 - a).  Where a is 0 the pixel stays.
void normal_over(float *in, const float *layer, const float *mask, float opacity, std::size_t pixels);

// `format` with an alpha channel: GIMP's formats are named by their model
// and component type ("R'G'B' u8", "Y float"), and the layers it adds alpha
// to keep both.
const Babl *with_alpha(const Babl *format);

// The component type of `format` ("u8", "u16", "half", "float" ...).
std::string component_type(const Babl *format);

// Runs `work` on [0, n) cut into one range a thread, on the machine's cores.
void in_parallel(std::size_t n, const std::function<void(std::size_t begin, std::size_t end)> &work);

// A rectangle of a drawable's own pixels, in its own coordinates.
struct Rect {
  gint x, y, w, h;
};

// The pixels of `r` in `format`, as GIMP holds them.
std::vector<guint8> read(GimpDrawable *drawable, const Rect &r, const Babl *format);

// Writes `pixels` (in `format`, the rectangle `r`) into the drawable
// through a shadow buffer, which GIMP merges as one undo step within the
// image's selection (all of `r` without one); the merge reaches no further
// than `r` when the selection holds nothing beyond it.  False when GIMP
// refused.
bool write(GimpDrawable *drawable, const Rect &r, const Babl *format, const void *pixels);

}  // namespace layer_pixels
