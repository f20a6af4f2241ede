// What a dialog's preview shows at 50 % and above: regions of the result
// OK would give, rendered from the full-size photo on request, beside the
// same regions of the photo as it was.
#pragma once

#include <libgimp/gimp.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <functional>

#include "plugin_support.h"

namespace ui {

// A renderer of regions of one canvas: the full-size result's (the photo's
// size, or, for a frame, the framed canvas).  Each call renders `area`
// (inside the canvas, in its pixels) as an RGBA 8-bit pixbuf of the area's
// size, transparent where the canvas has no pixel; nullptr when it cannot
// (the preview then shows its fitted picture enlarged).  A call is one piece
// of the main loop: a region of the screen's size is small work.
using AreaRenderer = std::function<plugin::ObjectPtr<GdkPixbuf>(const GeglRectangle &area)>;

struct FullSizeView {
  gint width = 0;
  gint height = 0;
  AreaRenderer after;   // what OK would give
  AreaRenderer before;  // the photo as the dialog found it, in the same place
  // Whether `after` is asked for a margin around the view too, so that small
  // pans need no render: for renderers whose cost is small beside a pan
  // step's wait, not for those whose cost GIMP's filters set.
  bool after_margin = true;
};

// The pixels of `area` (in the drawable's own coordinates) of `drawable`,
// in its image's colour space, as an RGBA 8-bit pixbuf of the area's size;
// transparent outside the drawable.  nullptr for an empty area.
plugin::ObjectPtr<GdkPixbuf> area_pixbuf(GimpDrawable *drawable, const GeglRectangle &area);

// A clear RGBA 8-bit pixbuf of `area`'s size; nullptr for an empty area.
plugin::ObjectPtr<GdkPixbuf> clear_area_pixbuf(const GeglRectangle &area);

// Writes `pixels`, the rectangle `part` (inside `area`) in `format` with its
// rows packed, into `pixbuf`, the pixbuf of `area`, converted as
// area_pixbuf reads a drawable of that format.
void put_area_pixels(GdkPixbuf *pixbuf, const GeglRectangle &area, const GeglRectangle &part, const Babl *format,
                     const guint8 *pixels);

}  // namespace ui
