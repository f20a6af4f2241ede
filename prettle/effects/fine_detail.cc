#include "fine_detail.h"

#include <babl/babl.h>
#include <gegl.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace effects {

namespace {

constexpr int sums_per_pixel = 7;

// GIMP's Overlay of `layer` on `base`, both perceptual.
float overlay(float base, float layer)
{
  return base < 0.5f ? 2.0f * base * layer : 1.0f - 2.0f * (1.0f - base) * (1.0f - layer);
}

void complete(FineDetailReader &reader)
{
  FineDetail &detail = reader.detail;
  const std::size_t count = std::size_t(detail.width) * std::size_t(detail.height);
  detail.low.assign(3 * count, std::numeric_limits<float>::quiet_NaN());
  detail.high.assign(3 * count, std::numeric_limits<float>::quiet_NaN());
  for (std::size_t i = 0; i < count; ++i) {
    const double *sum = &reader.sums[sums_per_pixel * i];
    if (sum[0] <= 0.0)
      continue;
    for (int c = 0; c < 3; ++c) {
      detail.low[3 * i + c] = float(sum[1 + c] / sum[0]);
      detail.high[3 * i + c] = float(sum[4 + c] / sum[0]);
    }
  }
  reader.sums = {};
  reader.columns = {};
  reader.photo.reset();
}

}  // namespace

// The photo is read in 8 bits whatever its precision: the means only feed an
// 8-bit thumbnail, and the transfer is three times faster than in float.
FineDetailReader fine_detail_reader(GimpDrawable *photo, gint width, gint height)
{
  FineDetailReader reader;
  reader.photo.reset(gimp_drawable_get_buffer(photo));
  reader.format = babl_format_with_space("R'G'B'A u8", gimp_drawable_get_format(photo));
  reader.photo_width = gimp_drawable_get_width(photo);
  reader.photo_height = gimp_drawable_get_height(photo);
  reader.detail.width = width;
  reader.detail.height = height;
  reader.sums.assign(sums_per_pixel * std::size_t(width) * std::size_t(height), 0.0);
  reader.columns.resize(std::size_t(reader.photo_width));
  for (gint x = 0; x < reader.photo_width; ++x)
    reader.columns[std::size_t(x)] = gint(gint64(x) * width / reader.photo_width);
  return reader;
}

bool read_band(FineDetailReader &reader, gint pixels)
{
  if (!reader.photo)
    return true;
  const gint w = reader.photo_width;
  const gint rows = std::clamp(pixels / std::max(1, w), 1, reader.photo_height - reader.next_row);
  const GeglRectangle band{0, reader.next_row, w, rows};
  std::vector<guint8> values(4 * std::size_t(w) * std::size_t(rows));
  gegl_buffer_get(reader.photo.get(), &band, 1.0, reader.format, values.data(), GEGL_AUTO_ROWSTRIDE,
                  GEGL_ABYSS_NONE);
  for (gint y = 0; y < rows; ++y) {
    const gint64 row = gint64(reader.next_row + y) * reader.detail.height / reader.photo_height;
    double *line = &reader.sums[sums_per_pixel * std::size_t(row) * std::size_t(reader.detail.width)];
    const guint8 *p = &values[4 * std::size_t(y) * std::size_t(w)];
    for (gint x = 0; x < w; ++x, p += 4) {
      double *sum = line + sums_per_pixel * std::size_t(reader.columns[std::size_t(x)]);
      const double a = p[3] / 255.0;
      sum[0] += a;
      for (int c = 0; c < 3; ++c) {
        sum[1 + c] += a * std::min(p[c] / 255.0, 0.5);
        sum[4 + c] += a * std::max(p[c] / 255.0, 0.5);
      }
    }
  }
  reader.next_row += rows;
  if (reader.next_row < reader.photo_height)
    return false;
  complete(reader);
  return true;
}

FineDetail fine_detail(GimpDrawable *photo, gint width, gint height)
{
  FineDetailReader reader = fine_detail_reader(photo, width, height);
  while (!read_band(reader, 1 << 22)) {
  }
  return std::move(reader.detail);
}

void overlay_color_from_detail(Frame &frame, const FineDetail &detail, int r, int g, int b)
{
  GimpDrawable *drawable = GIMP_DRAWABLE(frame.layer);
  if (gimp_drawable_get_width(drawable) != detail.width || gimp_drawable_get_height(drawable) != detail.height) {
    color_layer(frame, r, g, b, GIMP_LAYER_MODE_OVERLAY);
    return;
  }
  const float color[3] = {float(r) / 255.0f, float(g) / 255.0f, float(b) / 255.0f};
  const Babl *rgba = babl_format_with_space("R'G'B'A float", gimp_drawable_get_format(drawable));
  plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(drawable)};
  const GeglRectangle extent = *gegl_buffer_get_extent(buffer.get());
  const std::size_t count = std::size_t(extent.width) * std::size_t(extent.height);
  std::vector<float> pixels(4 * count);
  gegl_buffer_get(buffer.get(), &extent, 1.0, rgba, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  for (std::size_t i = 0; i < count; ++i)
    for (int c = 0; c < 3; ++c) {
      float &v = pixels[4 * i + c];
      float low = detail.low[3 * i + c], high = detail.high[3 * i + c];
      if (std::isnan(low)) {
        low = std::min(v, 0.5f);
        high = std::max(v, 0.5f);
      }
      v = std::clamp(overlay(low, color[c]) + overlay(high, color[c]) - overlay(0.5f, color[c]), 0.0f, 1.0f);
    }
  gegl_buffer_set(buffer.get(), &extent, 0, rgba, pixels.data(), GEGL_AUTO_ROWSTRIDE);
  gegl_buffer_flush(buffer.get());
}

}  // namespace effects
