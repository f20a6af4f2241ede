// Every number of a recipe and of the sliders means what it means in GIMP's
// own Curves and Levels dialogs and colour dialogs: perceptual values, on
// 8-bit perceptual and on linear-light images alike, whichever way this
// GIMP's own procedures work.
#include "gimp_test_support.h"

#include "adjustments.h"
#include "effects/steps.h"
#include "values.h"
#include "session.h"

#include <algorithm>
#include <cmath>
#include <functional>

// GIMP 3.2 deprecates the curves procedure; the reference is what it does.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

namespace {

using namespace gimp_test;

// GIMP's smooth curve through `points` at x = k/255, as its Curves dialog
// draws it: the procedure itself on a float row whose stored values are the
// ones this GIMP's curves work on (perceptual on some versions, linear
// light on others; black under a curve from 0.25 tells which).
std::vector<double> gimps_own_curve(const std::vector<double> &points)
{
  Image probe = photo(1, 1);
  fill(GIMP_DRAWABLE(probe.layer), {0, 0, 0, 255});
  const double lift[] = {0, 0.25, 1, 1};
  gimp_drawable_curves_spline(GIMP_DRAWABLE(probe.layer), GIMP_HISTOGRAM_VALUE, 4, lift);
  const bool perceptual = pixel(GIMP_DRAWABLE(probe.layer), 0, 0)[0] < 100;

  Image row = photo(256, 1, GIMP_RGB, perceptual ? GIMP_PRECISION_FLOAT_NON_LINEAR : GIMP_PRECISION_FLOAT_LINEAR);
  const Babl *format = babl_format(perceptual ? "R'G'B' float" : "RGB float");
  std::vector<float> values;
  for (int k = 0; k < 256; ++k)
    values.insert(values.end(), 3, float(k / 255.0));
  const GeglRectangle rect{0, 0, 256, 1};
  GeglBuffer *buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(row.layer));
  gegl_buffer_set(buffer, &rect, 0, format, values.data(), GEGL_AUTO_ROWSTRIDE);
  gegl_buffer_flush(buffer);
  g_object_unref(buffer);
  gimp_drawable_curves_spline(GIMP_DRAWABLE(row.layer), GIMP_HISTOGRAM_VALUE, points.size(), points.data());
  buffer = gimp_drawable_get_buffer(GIMP_DRAWABLE(row.layer));
  gegl_buffer_get(buffer, &rect, 1.0, format, values.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  g_object_unref(buffer);
  std::vector<double> curve(256);
  for (int k = 0; k < 256; ++k)
    curve[k] = 255 * std::clamp(double(values[3 * k]), 0.0, 1.0);
  return curve;
}

// Levels with gamma 1, as GIMP's Levels dialog maps 8-bit values.
std::vector<double> levels_line(double low_input, double high_input, double low_output, double high_output)
{
  std::vector<double> line(256);
  for (int k = 0; k < 256; ++k) {
    const double in = (k / 255.0 - low_input) / (high_input - low_input);
    line[k] = 255 * std::clamp(low_output + in * (high_output - low_output), 0.0, 1.0);
  }
  return line;
}

std::vector<double> flat(double value)
{
  return std::vector<double>(256, value);
}

struct ToneCase {
  const char *step;
  std::function<void(effects::Frame &)> apply;
  // What each of red, green and blue of grey k becomes; nullptr: k stays.
  std::function<std::vector<double>()> red, green, blue;
};

// A grey ramp 0..255 in each precision under each step: every channel
// within one level of what GIMP's own dialogs give perceptual values.
TEST(PrettlePerceptual, EveryToneStepGivesThePerceptualResultOnEveryPrecision)
{
  constexpr effects::GridRow strong_contrast_green{0.003922, 0.027451, 0.117647, 0.286275, 0.576471,
                                                   0.780392, 0.890196, 0.952941, 1};
  // The wrapper quarters the first control point; GIMP's curve is drawn
  // through the quartered one.
  const auto grid_points = [&](const effects::GridRow &row) {
    std::vector<double> points;
    for (std::size_t i = 0; i < row.size(); ++i)
      points.insert(points.end(), {effects::standard_grid[i] / (i ? 1 : 4), row[i] / (i ? 1 : 4)});
    return points;
  };
  const ToneCase cases[] = {
      {"curves, a straight line from (0, 0.25)",
       [](effects::Frame &f) {
         const double points[] = {0, 0.25, 1, 1};
         effects::curves(GIMP_DRAWABLE(f.layer), GIMP_HISTOGRAM_RED, points);
       },
       [] { return levels_line(0, 1, 0.0625, 1); }, nullptr, nullptr},
      {"curves, Warm's red",
       [](effects::Frame &f) {
         const double red[] = {0, 0.082031, 0.405488, 0.621094, 0.954268, 1};
         effects::curves(GIMP_DRAWABLE(f.layer), GIMP_HISTOGRAM_RED, red);
       },
       [] { return gimps_own_curve({0, 0.082031 / 4, 0.405488, 0.621094, 0.954268, 1}); }, nullptr, nullptr},
      {"curves on a grid row, Strong Contrast's green",
       [&](effects::Frame &f) {
         effects::grid_curves(GIMP_DRAWABLE(f.layer), GIMP_HISTOGRAM_GREEN, strong_contrast_green);
       },
       nullptr, [&] { return gimps_own_curve(grid_points(strong_contrast_green)); }, nullptr},
      {"levels, Soft Light's", [](effects::Frame &f) { effects::levels(GIMP_DRAWABLE(f.layer), 0.078431, 1, 1, 0, 1); },
       [] { return levels_line(0.078431, 1, 0, 1); }, [] { return levels_line(0.078431, 1, 0, 1); },
       [] { return levels_line(0.078431, 1, 0, 1); }},
      {"levels, all four ends moved",
       [](effects::Frame &f) { effects::levels(GIMP_DRAWABLE(f.layer), 0.2, 0.8, 1, 0.1, 0.9); },
       [] { return levels_line(0.2, 0.8, 0.1, 0.9); }, [] { return levels_line(0.2, 0.8, 0.1, 0.9); },
       [] { return levels_line(0.2, 0.8, 0.1, 0.9); }},
      {"colour layer (156, 208, 240)",
       [](effects::Frame &f) { effects::color_layer(f, 156, 208, 240, GIMP_LAYER_MODE_NORMAL); },
       [] { return flat(156); }, [] { return flat(208); }, [] { return flat(240); }},
      {"edge fill, Relief's mid grey", [](effects::Frame &f) { effects::edge_fill(f, 0.5, 0.5, 0.5); },
       [] { return flat(127.5); }, [] { return flat(127.5); }, [] { return flat(127.5); }},
      {"edge fill (0.2, 0.4, 0.6)", [](effects::Frame &f) { effects::edge_fill(f, 0.2, 0.4, 0.6); },
       [] { return flat(51); }, [] { return flat(102); }, [] { return flat(153); }},
      {"Brightness +20, Contrast +25",
       [](effects::Frame &f) {
         session::Run run{f.image};
         run.pvals().brightness = 20;
         run.pvals().contrast = 25;
         adjustment(run, f.image);
       },
       [] { return levels_line(31 / 255.0, 204 / 255.0, 0, 1); },
       [] { return levels_line(31 / 255.0, 204 / 255.0, 0, 1); },
       [] { return levels_line(31 / 255.0, 204 / 255.0, 0, 1); }},
      {"Brightness -40, Contrast -30",
       [](effects::Frame &f) {
         session::Run run{f.image};
         run.pvals().brightness = -40;
         run.pvals().contrast = -30;
         adjustment(run, f.image);
       },
       [] { return levels_line(0, 1, 37 / 255.0, 178 / 255.0); },
       [] { return levels_line(0, 1, 37 / 255.0, 178 / 255.0); },
       [] { return levels_line(0, 1, 37 / 255.0, 178 / 255.0); }},
  };
  struct Precision {
    const char *what;
    GimpPrecision precision;
  };
  const Precision precisions[] = {{"8-bit perceptual", GIMP_PRECISION_U8_NON_LINEAR},
                                  {"16-bit linear", GIMP_PRECISION_U16_LINEAR},
                                  {"float linear", GIMP_PRECISION_FLOAT_LINEAR}};
  std::vector<Pixel> ramp;
  for (int k = 0; k < 256; ++k)
    ramp.push_back({k, k, k, 255});
  for (const ToneCase &c : cases) {
    const std::vector<double> identity = levels_line(0, 1, 0, 1);
    const std::vector<double> expected[] = {c.red ? c.red() : identity, c.green ? c.green() : identity,
                                            c.blue ? c.blue() : identity};
    for (const Precision &p : precisions) {
      SCOPED_TRACE(testing::Message() << c.step << ", " << p.what);
      Image image = photo(256, 1, GIMP_RGB, p.precision);
      put(GIMP_DRAWABLE(image.layer), ramp);
      effects::Frame frame{image.image.get(), image.layer, 256, 1};
      c.apply(frame);
      const std::vector<Pixel> result = pixels(GIMP_DRAWABLE(plugin::first_selected_layer(image.image.get())));
      for (int k = 0; k < 256; ++k)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_LE(std::abs(result[k][ch] - expected[ch][k]), 1.0)
              << "grey " << k << ", channel " << ch << " became " << result[k][ch] << ", not "
              << expected[ch][k];
    }
  }
}

}  // namespace

G_GNUC_END_IGNORE_DEPRECATIONS
