#include "tone.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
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
using Row = std::array<std::vector<double>, 3>;

// A w x 1 RGB scratch image of `precision` whose one layer holds `values`
// in all three channels as stored, with `tone` applied; its red, green and
// blue as stored afterwards.
Row run_on_row(GimpPrecision precision, const char *format, const std::vector<double> &values, const Tone &tone)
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
  Row result;
  for (int c = 0; c < 3; ++c) {
    result[c].resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
      result[c][i] = rgb[3 * i + c];
  }
  return result;
}

// Whether one of this GIMP's procedures works on perceptual values: on
// black, a curve or levels lifting black to 0.25 gives 64 where it does and
// 137 where it works in linear light.  Each is asked once per process, when
// a recipe first needs it.
bool lifts_black_perceptually(const Tone &tone)
{
  return run_on_row(GIMP_PRECISION_U8_NON_LINEAR, "R'G'B' float", {0.0}, tone)[0][0] < 100 / 255.0;
}

bool curves_are_perceptual()
{
  static const bool perceptual = lifts_black_perceptually([](GimpDrawable *d) {
    const double points[] = {0, 0.25, 1, 1};
    gimp_drawable_curves_spline(d, GIMP_HISTOGRAM_VALUE, 4, points);
  });
  return perceptual;
}

bool levels_are_perceptual()
{
  static const bool perceptual = lifts_black_perceptually([](GimpDrawable *d) {
    gimp_drawable_levels(d, GIMP_HISTOGRAM_VALUE, 0.0, 1.0, FALSE, 1.0, 0.25, 1.0, FALSE);
  });
  return perceptual;
}

// Where the list for curves_explicit samples what a tone does to
// perceptual values: at perceptual x = i / (n - 1) where curves_explicit is
// perceptual, else at the linear-light values x = i / (n - 1), which the
// tone sees as the perceptual values below.
std::vector<double> sample_points(bool explicit_perceptual)
{
  std::vector<double> at(explicit_samples);
  for (int i = 0; i < explicit_samples; ++i) {
    const double x = double(i) / (explicit_samples - 1);
    at[i] = explicit_perceptual ? x : to_perceptual(x);
  }
  return at;
}

// Curves that this GIMP applies in linear light, as lists for
// curves_explicit that give their perceptual result.  GIMP plots each curve
// itself: on a float linear-light row its procedures map the stored values,
// and each channel of the row can carry a curve of its own.
Row explicit_values(const Tone &curves)
{
  Row values = run_on_row(GIMP_PRECISION_FLOAT_LINEAR, "RGB float", sample_points(false), curves);
  for (std::vector<double> &channel : values)
    for (double &v : channel)
      v = std::clamp(to_linear(v), 0.0, 1.0);
  return values;
}

// Recipes apply the same few curves over and over (every thumbnail, every
// preview); each is plotted once per process, under its control points.
std::map<std::vector<double>, std::vector<double>> &plotted_curves()
{
  static std::map<std::vector<double>, std::vector<double>> cache;
  return cache;
}

constexpr GimpHistogramChannel row_channels[] = {GIMP_HISTOGRAM_RED, GIMP_HISTOGRAM_GREEN, GIMP_HISTOGRAM_BLUE};

// The curves not plotted yet, three to a row: one on each colour channel.
void plot_curves(std::span<const std::span<const double>> lists)
{
  std::vector<std::span<const double>> missing;
  for (std::span<const double> points : lists) {
    const std::vector<double> key(points.begin(), points.end());
    const bool listed = std::any_of(missing.begin(), missing.end(), [&](std::span<const double> m) {
      return std::equal(m.begin(), m.end(), points.begin(), points.end());
    });
    if (!listed && !plotted_curves().contains(key))
      missing.push_back(points);
  }
  for (std::size_t first = 0; first < missing.size(); first += 3) {
    const std::size_t count = std::min<std::size_t>(3, missing.size() - first);
    const Tone splines = [&](GimpDrawable *row) {
      for (std::size_t c = 0; c < count; ++c)
        gimp_drawable_curves_spline(row, row_channels[c], missing[first + c].size(), missing[first + c].data());
    };
    Row values = explicit_values(splines);
    for (std::size_t c = 0; c < count; ++c)
      plotted_curves().emplace(std::vector<double>(missing[first + c].begin(), missing[first + c].end()),
                        std::move(values[c]));
  }
}

void apply_explicit(GimpDrawable *drawable, GimpHistogramChannel channel, const std::vector<double> &values)
{
  gimp_drawable_curves_explicit(drawable, channel, values.size(), values.data());
}

}  // namespace

void prepare_curves(std::span<const std::span<const double>> lists)
{
  if (!curves_are_perceptual())
    plot_curves(lists);
}

void perceptual_curves(GimpDrawable *drawable, GimpHistogramChannel channel, std::span<const double> points)
{
  if (curves_are_perceptual()) {
    gimp_drawable_curves_spline(drawable, channel, points.size(), points.data());
    return;
  }
  plot_curves({&points, 1});
  apply_explicit(drawable, channel, plotted_curves().at(std::vector<double>(points.begin(), points.end())));
}

void perceptual_levels(GimpDrawable *drawable, GimpHistogramChannel channel, double low_input, double high_input,
                       double gamma, double low_output, double high_output)
{
  if (levels_are_perceptual()) {
    gimp_drawable_levels(drawable, channel, low_input, high_input, FALSE, gamma, low_output, high_output, FALSE);
    return;
  }
  // Levels are a closed formula, computed here rather than plotted: a
  // slider drag asks for new numbers at every step.
  const bool explicit_perceptual = curves_are_perceptual();
  std::vector<double> values = sample_points(explicit_perceptual);
  for (double &v : values) {
    double x = high_input != low_input ? (v - low_input) / (high_input - low_input) : v - low_input;
    if (gamma != 1.0 && x > 0)
      x = std::pow(x, 1 / gamma);
    x = low_output + x * (high_output - low_output);
    v = std::clamp(explicit_perceptual ? x : to_linear(x), 0.0, 1.0);
  }
  apply_explicit(drawable, channel, values);
}

}  // namespace effects

G_GNUC_END_IGNORE_DEPRECATIONS
