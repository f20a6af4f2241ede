/*
 * Makes RGBA 8-bit pixbufs for regions of a canvas, filled either from a drawable's buffer or from
 * packed pixels the caller already holds, both converted within the source's own colour space so
 * that the two agree.
 */
#include "full_size_view.h"

#include <gegl.h>

namespace ui {

plugin::ObjectPtr<GdkPixbuf> clear_area_pixbuf(const GeglRectangle &area)
{
  if (area.width <= 0 || area.height <= 0)
    return nullptr;
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, area.width, area.height)};
  // gdk_pixbuf_new leaves the pixels uninitialised, and returns nullptr when memory runs out.
  if (pixbuf)
    gdk_pixbuf_fill(pixbuf.get(), 0);
  return pixbuf;
}

void put_area_pixels(GdkPixbuf *pixbuf, const GeglRectangle &area, const GeglRectangle &part, const Babl *format,
                     const guint8 *pixels)
{
  const Babl *to_pixbuf = babl_fish(format, babl_format_with_space("R'G'B'A u8", format));
  const std::size_t bpp = babl_format_get_bytes_per_pixel(format);
  guint8 *out = gdk_pixbuf_get_pixels(pixbuf);
  const gint stride = gdk_pixbuf_get_rowstride(pixbuf);
  // Rows go one by one because the pixbuf's stride may include padding. With area.x 10 and part.x
  // 30, each row starts 4 * 20 = 80 bytes in.
  for (gint y = 0; y < part.height; ++y)
    babl_process(to_pixbuf, pixels + bpp * std::size_t(y) * std::size_t(part.width),
                 out + std::size_t(y + part.y - area.y) * stride + 4 * std::size_t(part.x - area.x), part.width);
}

plugin::ObjectPtr<GdkPixbuf> area_pixbuf(GimpDrawable *drawable, const GeglRectangle &area)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf = clear_area_pixbuf(area);
  if (!pixbuf)
    return nullptr;
  plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(drawable)};
  const Babl *format = babl_format_with_space("R'G'B'A u8", gimp_drawable_get_format(drawable));
  // Outside the drawable the buffer's abyss reads as transparent.
  gegl_buffer_get(buffer.get(), &area, 1.0, format, gdk_pixbuf_get_pixels(pixbuf.get()),
                  gdk_pixbuf_get_rowstride(pixbuf.get()), GEGL_ABYSS_NONE);
  return pixbuf;
}

}  // namespace ui
