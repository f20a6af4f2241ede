#include "lab_planes.h"

#include <babl/babl.h>
#include <gegl.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace effects {

namespace {

// A plane value as the procedures keep it: 8 bits of gray.
float as_8_bits(float v)
{
  return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

}  // namespace

void lab_plane_curves(GimpLayer *layer, const GridRows &rows)
{
  GimpDrawable *drawable = GIMP_DRAWABLE(layer);
  const Babl *rgba = babl_format_with_space("R'G'B'A float", gimp_drawable_get_format(drawable));
  const Babl *lab = babl_format("CIE Lab alpha float");
  plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(drawable)};
  const GeglRectangle extent = *gegl_buffer_get_extent(buffer.get());
  const std::size_t count = std::size_t(extent.width) * std::size_t(extent.height);
  std::vector<float> pixels(4 * count);
  gegl_buffer_get(buffer.get(), &extent, 1.0, rgba, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  babl_process(babl_fish(rgba, lab), pixels.data(), pixels.data(), long(count));
  for (std::size_t i = 0; i < count; ++i) {
    float *p = &pixels[4 * i];
    p[0] = as_8_bits(p[0] / 100.0f);
    p[1] = as_8_bits((p[1] + 127.5f) / 255.0f);
    p[2] = as_8_bits((p[2] + 127.5f) / 255.0f);
  }
  gegl_buffer_set(buffer.get(), &extent, 0, rgba, pixels.data(), GEGL_AUTO_ROWSTRIDE);
  gegl_buffer_flush(buffer.get());
  buffer.reset();
  rgb_curves(drawable, rows);
  buffer.reset(gimp_drawable_get_buffer(drawable));
  gegl_buffer_get(buffer.get(), &extent, 1.0, rgba, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  for (std::size_t i = 0; i < count; ++i) {
    float *p = &pixels[4 * i];
    p[0] = as_8_bits(p[0]) * 100.0f;
    p[1] = as_8_bits(p[1]) * 255.0f - 127.5f;
    p[2] = as_8_bits(p[2]) * 255.0f - 127.5f;
  }
  babl_process(babl_fish(lab, rgba), pixels.data(), pixels.data(), long(count));
  gegl_buffer_set(buffer.get(), &extent, 0, rgba, pixels.data(), GEGL_AUTO_ROWSTRIDE);
  gegl_buffer_flush(buffer.get());
}

}  // namespace effects
