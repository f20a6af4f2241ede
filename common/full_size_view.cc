#include "full_size_view.h"

#include <gegl.h>

namespace ui {

plugin::ObjectPtr<GdkPixbuf> area_pixbuf(GimpDrawable *drawable, const GeglRectangle &area)
{
  if (area.width <= 0 || area.height <= 0)
    return nullptr;
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, area.width, area.height)};
  if (!pixbuf)
    return nullptr;
  gdk_pixbuf_fill(pixbuf.get(), 0);
  plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(drawable)};
  const Babl *format = babl_format_with_space("R'G'B'A u8", gimp_drawable_get_format(drawable));
  // Outside the drawable the buffer's abyss reads as transparent.
  gegl_buffer_get(buffer.get(), &area, 1.0, format, gdk_pixbuf_get_pixels(pixbuf.get()),
                  gdk_pixbuf_get_rowstride(pixbuf.get()), GEGL_ABYSS_NONE);
  return pixbuf;
}

}  // namespace ui
