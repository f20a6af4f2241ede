#include "lab_planes.h"

#include <babl/babl.h>
#include <gegl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <thread>
#include <vector>

namespace effects {

namespace {

// A plane value as the procedures keep it: 8 bits of gray.
int plane_level(float v)
{
  return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Per plane, what the curves make of each of its 256 levels, as a fraction
// of 255.
using PlaneTables = std::array<std::array<float, 256>, 3>;

// A plane holds only 256 values, so the curves are applied by GIMP to a row
// of them, in the layer's precision: the same filter on the same stored
// values as on the whole layer, at a cost that does not grow with it.
PlaneTables graded_levels(GimpDrawable *drawable, const GridRows &rows)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  plugin::ScratchImage row{gimp_image_new_with_precision(256, 1, GIMP_RGB, gimp_image_get_precision(image))};
  GimpLayer *levels = gimp_layer_new(row.get(), "levels", 256, 1, GIMP_RGB_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(row.get(), levels, nullptr, 0);
  const Babl *rgb = babl_format("R'G'B' float");
  const GeglRectangle extent{0, 0, 256, 1};
  std::array<float, 3 * 256> values;
  for (int k = 0; k < 256; ++k)
    std::fill_n(&values[3 * k], 3, float(k) / 255.0f);
  {
    plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(GIMP_DRAWABLE(levels))};
    gegl_buffer_set(buffer.get(), &extent, 0, rgb, values.data(), GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_flush(buffer.get());
  }
  rgb_curves(GIMP_DRAWABLE(levels), rows);
  {
    plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(GIMP_DRAWABLE(levels))};
    gegl_buffer_get(buffer.get(), &extent, 1.0, rgb, values.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  }
  PlaneTables tables;
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < 256; ++k)
      tables[c][k] = float(plane_level(values[3 * k + c])) / 255.0f;
  return tables;
}

struct Trip {
  const Babl *to_lab;
  const Babl *from_lab;
  const PlaneTables &tables;
};

// Pixels in "CIE Lab alpha float" out and back, alpha untouched.
void grade(const Trip &trip, float *pixels, std::size_t count)
{
  babl_process(trip.to_lab, pixels, pixels, long(count));
  for (std::size_t i = 0; i < count; ++i) {
    float *p = &pixels[4 * i];
    p[0] = trip.tables[0][plane_level(p[0] / 100.0f)] * 100.0f;
    p[1] = trip.tables[1][plane_level((p[1] + 127.5f) / 255.0f)] * 255.0f - 127.5f;
    p[2] = trip.tables[2][plane_level((p[2] + 127.5f) / 255.0f)] * 255.0f - 127.5f;
  }
  babl_process(trip.from_lab, pixels, pixels, long(count));
}

// Rows of pixels held at once: 16 MB of float pixels.
constexpr std::size_t band_pixels = 1 << 20;

}  // namespace

void lab_plane_curves(GimpLayer *layer, const GridRows &rows)
{
  GimpDrawable *drawable = GIMP_DRAWABLE(layer);
  const PlaneTables tables = graded_levels(drawable, rows);
  const Babl *rgba = babl_format_with_space("R'G'B'A float", gimp_drawable_get_format(drawable));
  const Babl *lab = babl_format("CIE Lab alpha float");
  const Trip trip{babl_fish(rgba, lab), babl_fish(lab, rgba), tables};
  plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(drawable)};
  const GeglRectangle extent = *gegl_buffer_get_extent(buffer.get());
  if (extent.width <= 0 || extent.height <= 0)
    return;
  const gint band_rows = gint(std::max<std::size_t>(1, band_pixels / std::size_t(extent.width)));
  const std::size_t workers = std::max(1u, std::min(16u, std::thread::hardware_concurrency()));
  std::vector<float> pixels(4 * std::size_t(extent.width) * std::size_t(band_rows));
  for (gint y = 0; y < extent.height; y += band_rows) {
    const GeglRectangle band{extent.x, extent.y + y, extent.width, std::min(band_rows, extent.height - y)};
    const std::size_t count = std::size_t(band.width) * std::size_t(band.height);
    gegl_buffer_get(buffer.get(), &band, 1.0, rgba, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    // The conversions are most of the work and each pixel's own.
    const std::size_t share = (count + workers - 1) / workers;
    std::vector<std::jthread> threads;
    for (std::size_t first = 0; first < count; first += share)
      threads.emplace_back([&, first] { grade(trip, &pixels[4 * first], std::min(share, count - first)); });
    threads.clear();
    gegl_buffer_set(buffer.get(), &band, 0, rgba, pixels.data(), GEGL_AUTO_ROWSTRIDE);
  }
  gegl_buffer_flush(buffer.get());
}

void lab_plane_curves_by_procedures(Frame &frame, const GridRows &rows)
{
  GimpDrawable *effect_layer[] = {GIMP_DRAWABLE(frame.layer), nullptr};
  std::optional<Decomposed> lab_split = decompose(frame.image, effect_layer, "lab");
  if (!lab_split)
    return;
  plugin::ScratchImage lab_planes = compose(std::move(*lab_split), "rgb",
                                            "Running procedure 'plug-in-drawable-compose' failed 1");
  if (!lab_planes)
    return;
  plugin::GFreePtr<GimpDrawable *> planes{
      reinterpret_cast<GimpDrawable **>(gimp_image_get_selected_layers(lab_planes.get()))};
  rgb_curves(planes.get()[0], rows);
  std::optional<Decomposed> rgb_split = decompose(lab_planes.get(), planes.get(), "rgb");
  if (!rgb_split)
    return;
  plugin::ScratchImage graded_photo = compose(std::move(*rgb_split), "lab",
                                              "Running procedure 'plug-in-drawable-compose' failed 2");
  planes.reset();
  lab_planes.reset();
  if (!graded_photo)
    return;
  paste_back(frame, std::move(graded_photo));
}

}  // namespace effects
