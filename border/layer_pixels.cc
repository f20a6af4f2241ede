#include "layer_pixels.h"

#include "plugin_support.h"

#include <algorithm>
#include <thread>

namespace layer_pixels {

const Babl *composite_format(const Babl *layer_format)
{
  return babl_format_with_space("RGBA float", layer_format);
}

void normal_over(float *in, const float *layer, const float *mask, float opacity, std::size_t pixels)
{
  for (std::size_t i = 0; i < pixels; ++i, in += 4, layer += 4) {
    float a = layer[3];
    if (mask)
      a = a * mask[i];
    a = a * opacity;
    if (!(a > 0.0f))
      continue;
    const float a_term = in[3] * (1.0f - a);
    const float out_a = a + a_term;
    for (int c = 0; c < 3; ++c)
      in[c] = (layer[c] * a + in[c] * a_term) / out_a;
    in[3] = out_a;
  }
}

const Babl *with_alpha(const Babl *format)
{
  if (babl_format_has_alpha(format))
    return format;
  const std::string encoding = babl_format_get_encoding(format);
  const std::size_t space = encoding.find(' ');
  const std::string name = encoding.substr(0, space) + "A" + encoding.substr(space);
  return babl_format_with_space(name.c_str(), format);
}

std::string component_type(const Babl *format)
{
  const std::string encoding = babl_format_get_encoding(format);
  return encoding.substr(encoding.find(' ') + 1);
}

void in_parallel(std::size_t n, const std::function<void(std::size_t begin, std::size_t end)> &work)
{
  // Below some thousands of pixels a thread costs more than it saves.
  const std::size_t threads =
      std::clamp<std::size_t>(n / 16384, 1, std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8));
  if (threads == 1) {
    work(0, n);
    return;
  }
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < threads; ++t)
    pool.emplace_back(work, n * t / threads, n * (t + 1) / threads);
  work(0, n / threads);
  for (std::thread &thread : pool)
    thread.join();
}

std::vector<guint8> read(GimpDrawable *drawable, const Rect &r, const Babl *format)
{
  std::vector<guint8> pixels(std::size_t(babl_format_get_bytes_per_pixel(format)) * std::size_t(r.w) * std::size_t(r.h));
  plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(drawable)};
  if (buffer) {
    const GeglRectangle rect{r.x, r.y, r.w, r.h};
    gegl_buffer_get(buffer.get(), &rect, 1.0, format, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  }
  return pixels;
}

bool write(GimpDrawable *drawable, const Rect &r, const Babl *format, const void *pixels)
{
  {
    plugin::ObjectPtr<GeglBuffer> shadow{gimp_drawable_get_shadow_buffer(drawable)};
    if (!shadow)
      return false;
    const GeglRectangle rect{r.x, r.y, r.w, r.h};
    gegl_buffer_set(shadow.get(), &rect, 0, format, pixels, GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_flush(shadow.get());
  }
  return gimp_drawable_merge_shadow(drawable, TRUE) && gimp_drawable_update(drawable, r.x, r.y, r.w, r.h);
}

}  // namespace layer_pixels
