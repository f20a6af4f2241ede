// The steps recipes are made of.  Each is a short sequence of GIMP requests;
// no pixel work happens here.
#pragma once

#include <libgimp/gimp.h>

#include <array>
#include <optional>
#include <span>
#include <tuple>

#include "plugin_support.h"

namespace effects {

struct FineDetail;

// Where the image a recipe works on lies in the full-size picture when it
// holds only a crop of it: the crop's corner in the canvas, the canvas's
// size, and the bounds in the canvas that the layer being worked on has in
// the full-size picture (the drawable's, or the canvas's once a merge clipped
// to the image).  Steps that depend on where a pixel lies (textures scaled
// to the canvas, pattern phases, noise, frames along edges) read it, so that
// the crop holds the same pixels as the same part of the full-size result.
struct Window {
  gint x = 0, y = 0;
  gint width = 0, height = 0;
  GeglRectangle layer{};
};

// What a recipe works on.  `layer` is the effect layer until a merge replaces
// it; merge_down() then points it at the merged layer.
struct Frame {
  GimpImage *image;
  GimpLayer *layer;
  gint width;   // the canvas's, read once before the recipe runs: the
  gint height;  // image's, or the full-size canvas's with a window
  // The image's pixels per pixel of the photo: 1 at full size, less on a
  // reduced copy, where numbers in pixels of the photo shrink with it.
  double scale = 1.0;
  // On a reduced copy of the photo as it is, what the copy lost of it, for
  // the recipes that read it (fine_detail.h); nullptr otherwise.
  const FineDetail *detail = nullptr;
  // A crop of the full-size picture: where it lies (at scale 1 only);
  // nullptr for the whole picture.
  Window *window = nullptr;
};

// The frame's layer's bounds in the full-size canvas, in the coordinates of
// the frame's image: the layer's own without a window.
GeglRectangle full_layer_bounds(const Frame &frame);

using Recipe = void (*)(Frame &);

// Nine curve values on the standard grid x = k/255 for
// k = 0, 31, 63, 95, 127, 159, 191, 223, 255.
using GridRow = std::array<double, 9>;
inline constexpr GridRow standard_grid{0, 0.121569, 0.247059, 0.372549, 0.498039,
                                       0.623529, 0.74902,  0.87451,  1};

// The curves wrapper: divides the first control point's x and y by 4 in
// place, then has GIMP apply its smooth curve through the list to
// perceptual values, as its Curves dialog does.
void gimp_curves_spline(GimpDrawable *drawable, GimpHistogramChannel channel, gsize num_values,
                        gdouble *points);

// Curves from (x, y) pairs, copied into a fresh list for every call.
void curves(GimpDrawable *drawable, GimpHistogramChannel channel, std::span<const double> pairs);

// Curves on the standard grid for red, green and blue, in that order.
void rgb_curves(GimpDrawable *drawable, const GridRow &red, const GridRow &green, const GridRow &blue);
// The three rows of one grade, as a recipe's table prints them.
struct GridRows {
  GridRow red, green, blue;
};
inline void rgb_curves(GimpDrawable *drawable, const GridRows &rows)
{
  rgb_curves(drawable, rows.red, rows.green, rows.blue);
}
void grid_curves(GimpDrawable *drawable, GimpHistogramChannel channel, const GridRow &row);

// What a layer merged down covers in the full-size picture: the bounds of
// the frame's layer (a copy of it) or the whole canvas (a texture, a colour).
enum class Covers { layer, canvas };

// Merges `upper` down and makes the merged layer the frame's layer; on a
// reduced copy (scale < 1) the layer has no alpha afterwards where it is
// opaque everywhere.
void merge_down(Frame &frame, GimpLayer *upper, GimpMergeType merge_type, Covers covers = Covers::layer);

// How a texture layer is blended and merged.
struct TextureBlend {
  GimpLayerMode mode;
  double opacity = 100.0;
  GimpMergeType merge = GIMP_CLIP_TO_BOTTOM_LAYER;
  const char *name = "texture";
};
// An embedded texture as a layer scaled to the canvas, merged down.  With a
// window only the part under the crop is scaled, onto the grid the whole
// texture scaled to the canvas has.
void texture_layer(Frame &frame, const guint8 *stream, const TextureBlend &blend);
// Several layers made from one pixbuf of the texture, each merged down in turn.
void texture_layers(Frame &frame, const guint8 *stream, std::span<const TextureBlend> blends);

// A layer over the image filled with the perceptual sRGB colour
// (r, g, b)/255, merged down clipped to the layer below.
void color_layer(Frame &frame, int r, int g, int b, GimpLayerMode mode);

struct PatternLayer {
  const char *pattern;  // looked up through the message catalogue
  GimpImageType type;
  double opacity;
  GimpLayerMode mode;
  GimpMergeType merge;
};
void pattern_layer(Frame &frame, const PatternLayer &pattern);

// A copy of the frame's layer directly above it; the recipe works on it and
// ends with merge_down().
GimpLayer *layer_copy(Frame &frame);

// Filter properties with the exact types GEGL reads from the varargs.
struct Number {
  const char *name;
  double value;
};
struct Flag {
  const char *name;
  gboolean value;
};
inline std::tuple<const char *, double> filter_args(Number number) { return {number.name, number.value}; }
inline std::tuple<const char *, gboolean> filter_args(Flag flag) { return {flag.name, flag.value}; }

// A GEGL operation applied at once, replace mode, full opacity.
template <class... Property>
void filter(GimpDrawable *drawable, const char *operation, Property... properties)
{
  std::apply(
      [&](auto... args) {
        gimp_drawable_merge_new_filter(drawable, operation, nullptr, GIMP_LAYER_MODE_REPLACE, 1.0, args...,
                                       nullptr);
      },
      std::tuple_cat(filter_args(properties)...));
}

void gaussian_blur(GimpDrawable *drawable, double std_dev);

// GEGL's RGB noise (uncorrelated, not independent) of `amount` on every
// channel of the frame's layer.  GEGL keys its noise to the coordinates in
// the layer's buffer: with a window those of the full-size layer.
void rgb_noise(Frame &frame, double amount);

// Every channel becomes 0.3 R + 0.59 G + 0.11 B.  The image is not used.
void black_and_white(GimpImage *image, GimpDrawable *drawable);

// Levels on the value channel, inputs and outputs unclamped, applied to
// perceptual values as GIMP's Levels dialog does.
void levels(GimpDrawable *drawable, double low_input, double high_input, double gamma, double low_output,
            double high_output);
void hue_saturation(GimpDrawable *drawable, GimpHueRange range, double hue_offset, double lightness,
                    double saturation, double overlap);
void desaturate(GimpDrawable *drawable);
void invert(GimpDrawable *drawable);

// The channel round trip through GIMP's decompose and compose procedures.
// Failures show their message and give nullopt / nullptr; no image made here
// outlives a failure.
struct Decomposed {
  plugin::ScratchImage image;
  plugin::GFreePtr<GimpLayer *> layers;
};
std::optional<Decomposed> decompose(GimpImage *input, GimpDrawable **inputs, const char *type);
// Composes the three split layers, in GIMP's order, as the first, second and
// third channel of `type`: GIMP 3 takes the first channel from "drawables"
// and the next ones from "drawable-2" and "drawable-3", so the layer that was
// decomposed is not handed over.  Deletes the decomposed image; the composed
// one belongs to the caller.
plugin::ScratchImage compose(Decomposed decomposed, const char *type, const char *failure_text);

// Copies the temporary image's first selected layer onto the frame's layer,
// then deletes the temporary image.
void paste_back(Frame &frame, plugin::ScratchImage temporary);

// Fills a one-pixel frame along the canvas's edge with the perceptual sRGB
// colour (r, g, b), and leaves no selection.
void edge_fill(Frame &frame, double r, double g, double b);

}  // namespace effects
