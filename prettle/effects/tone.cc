#include "tone.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "plugin_support.h"

// GIMP 3.2 deprecates these procedures for its "gimp:curves" and
// "gimp:levels" filters, which take a configuration object that a plug-in
// cannot make; and what the probe asks is how these very procedures work.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace effects {

namespace {

// GIMP 3.0.4's curves_explicit refuses longer lists (and then changes
// nothing); at this many samples a perceptual curve sent through linear
// light stays within one 8-bit level.
constexpr int explicit_samples = 2096;

// The sRGB transfer functions.
double to_linear(double c)
{
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double to_perceptual(double l)
{
  return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
}

using Tone = std::function<void(GimpDrawable *)>;

// A w x 1 RGB scratch image of `precision` whose one layer holds `values`
// in all three channels as stored, with `tone` applied; its values as
// stored afterwards.
std::vector<double> run_on_row(GimpPrecision precision, const char *format, const std::vector<double> &values,
                               const Tone &tone)
{
  const gint w = gint(values.size());
  plugin::ScratchImage image{gimp_image_new_with_precision(w, 1, GIMP_RGB, precision)};
  GimpLayer *layer = gimp_layer_new(image.get(), "ramp", w, 1, GIMP_RGB_IMAGE, 100.0, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image.get(), layer, nullptr, 0);
  GimpDrawable *drawable = GIMP_DRAWABLE(layer);
  const GeglRectangle row{0, 0, w, 1};
  std::vector<float> rgb;
  rgb.reserve(3 * values.size());
  for (double v : values)
    rgb.insert(rgb.end(), 3, float(v));
  {
    plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(drawable)};
    gegl_buffer_set(buffer.get(), &row, 0, babl_format(format), rgb.data(), GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_flush(buffer.get());
  }
  tone(drawable);
  {
    plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(drawable)};
    gegl_buffer_get(buffer.get(), &row, 1.0, babl_format(format), rgb.data(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
  }
  std::vector<double> result(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    result[i] = rgb[3 * i];
  return result;
}

// Whether this GIMP's curves and levels procedures work on perceptual
// values: on black, a curve or levels starting at 0.25 gives 64 where they
// do and 137 where they work in linear light.
struct Route {
  bool curves_perceptual;
  bool levels_perceptual;
};

bool lifts_black_perceptually(const Tone &tone)
{
  const std::vector<double> black = run_on_row(GIMP_PRECISION_U8_NON_LINEAR, "R'G'B' float", {0.0}, tone);
  return black[0] < 100 / 255.0;
}

const Route &route()
{
  static const Route probed{
      lifts_black_perceptually([](GimpDrawable *d) {
        const double points[] = {0, 0.25, 1, 1};
        gimp_drawable_curves_spline(d, GIMP_HISTOGRAM_VALUE, 4, points);
      }),
      lifts_black_perceptually([](GimpDrawable *d) {
        gimp_drawable_levels(d, GIMP_HISTOGRAM_VALUE, 0.0, 1.0, FALSE, 1.0, 0.25, 1.0, FALSE);
      }),
  };
  return probed;
}

// `tone`, which this GIMP applies in linear light, as the list for
// curves_explicit that gives its perceptual result.  GIMP plots the curve
// itself: on a float linear-light row its procedures map the stored values.
// Where curves_explicit is perceptual the samples are the curve as it is.
std::vector<double> explicit_values(const Tone &tone, bool explicit_perceptual)
{
  std::vector<double> at(explicit_samples);
  for (int i = 0; i < explicit_samples; ++i) {
    const double x = double(i) / (explicit_samples - 1);
    at[i] = explicit_perceptual ? x : to_perceptual(x);
  }
  std::vector<double> values = run_on_row(GIMP_PRECISION_FLOAT_LINEAR, "RGB float", at, tone);
  for (double &v : values)
    v = std::clamp(explicit_perceptual ? v : to_linear(v), 0.0, 1.0);
  return values;
}

// Recipes apply the same few curves over and over (every thumbnail, every
// preview); each is plotted once per process.
const std::vector<double> &cached_values(std::vector<double> key, const Tone &tone, bool explicit_perceptual)
{
  static std::map<std::vector<double>, std::vector<double>> plotted;
  auto found = plotted.find(key);
  if (found == plotted.end())
    found = plotted.emplace(std::move(key), explicit_values(tone, explicit_perceptual)).first;
  return found->second;
}

void apply_explicit(GimpDrawable *drawable, GimpHistogramChannel channel, const std::vector<double> &values)
{
  gimp_drawable_curves_explicit(drawable, channel, values.size(), values.data());
}

}  // namespace

void perceptual_curves(GimpDrawable *drawable, GimpHistogramChannel channel, std::span<const double> points)
{
  if (route().curves_perceptual) {
    gimp_drawable_curves_spline(drawable, channel, points.size(), points.data());
    return;
  }
  std::vector<double> key{0.0};
  key.insert(key.end(), points.begin(), points.end());
  const Tone spline = [&](GimpDrawable *row) {
    gimp_drawable_curves_spline(row, GIMP_HISTOGRAM_VALUE, points.size(), points.data());
  };
  apply_explicit(drawable, channel, cached_values(std::move(key), spline, false));
}

void perceptual_levels(GimpDrawable *drawable, GimpHistogramChannel channel, double low_input, double high_input,
                       double gamma, double low_output, double high_output)
{
  if (route().levels_perceptual) {
    gimp_drawable_levels(drawable, channel, low_input, high_input, FALSE, gamma, low_output, high_output, FALSE);
    return;
  }
  const Tone levels = [=](GimpDrawable *row) {
    gimp_drawable_levels(row, GIMP_HISTOGRAM_VALUE, low_input, high_input, FALSE, gamma, low_output, high_output,
                         FALSE);
  };
  std::vector<double> key{1.0, low_input, high_input, gamma, low_output, high_output};
  apply_explicit(drawable, channel, cached_values(std::move(key), levels, route().curves_perceptual));
}

}  // namespace effects

G_GNUC_END_IGNORE_DEPRECATIONS
