#include "steps.h"

#include "tone.h"

#include <gegl.h>

#include <algorithm>
#include <vector>

namespace effects {

using plugin::GFreePtr;
using plugin::ObjectPtr;
using plugin::ScratchImage;
using plugin::ValueArrayPtr;

void gimp_curves_spline(GimpDrawable *drawable, GimpHistogramChannel channel, gsize num_values, gdouble *points)
{
  points[0] /= 4;
  points[1] /= 4;
  perceptual_curves(drawable, channel, {points, num_values});
}

void curves(GimpDrawable *drawable, GimpHistogramChannel channel, std::span<const double> pairs)
{
  std::vector<double> points(pairs.begin(), pairs.end());
  gimp_curves_spline(drawable, channel, points.size(), points.data());
}

namespace {

using GridPoints = std::array<double, 2 * standard_grid.size()>;

GridPoints grid_points(const GridRow &row)
{
  GridPoints points;
  for (std::size_t i = 0; i < standard_grid.size(); ++i) {
    points[2 * i] = standard_grid[i];
    points[2 * i + 1] = row[i];
  }
  return points;
}

// The list as the wrapper hands it on.
GridPoints quartered(GridPoints points)
{
  points[0] /= 4;
  points[1] /= 4;
  return points;
}

}  // namespace

void grid_curves(GimpDrawable *drawable, GimpHistogramChannel channel, const GridRow &row)
{
  GridPoints points = grid_points(row);
  gimp_curves_spline(drawable, channel, points.size(), points.data());
}

void rgb_curves(GimpDrawable *drawable, const GridRow &red, const GridRow &green, const GridRow &blue)
{
  const GridPoints lists[] = {quartered(grid_points(red)), quartered(grid_points(green)),
                              quartered(grid_points(blue))};
  const std::span<const double> spans[] = {lists[0], lists[1], lists[2]};
  prepare_curves(spans);
  grid_curves(drawable, GIMP_HISTOGRAM_RED, red);
  grid_curves(drawable, GIMP_HISTOGRAM_GREEN, green);
  grid_curves(drawable, GIMP_HISTOGRAM_BLUE, blue);
}

GeglRectangle full_layer_bounds(const Frame &frame)
{
  if (frame.window)
    return {frame.window->layer.x - frame.window->x, frame.window->layer.y - frame.window->y,
            frame.window->layer.width, frame.window->layer.height};
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(GIMP_DRAWABLE(frame.layer), &x, &y);
  return {x, y, gimp_drawable_get_width(GIMP_DRAWABLE(frame.layer)),
          gimp_drawable_get_height(GIMP_DRAWABLE(frame.layer))};
}

void merge_down(Frame &frame, GimpLayer *upper, GimpMergeType merge_type, Covers covers)
{
  gimp_image_merge_down(frame.image, upper, merge_type);
  frame.layer = plugin::first_selected_layer(frame.image);
  // Clipped to the bottom layer the bounds stay; clipped to the image they
  // are both layers' within the canvas; expanded, both layers' (the one
  // recipe that expands gives its bounds back at once).
  if (frame.window && merge_type != GIMP_CLIP_TO_BOTTOM_LAYER) {
    const GeglRectangle canvas{0, 0, frame.width, frame.height};
    GeglRectangle &layer = frame.window->layer;
    if (covers == Covers::canvas)
      gegl_rectangle_bounding_box(&layer, &layer, &canvas);
    if (merge_type == GIMP_CLIP_TO_IMAGE)
      gegl_rectangle_intersect(&layer, &layer, &canvas);
  }
  // The merge gave the layer alpha, which costs the next perceptual step a
  // table of 256 MB in GIMP (plugin_support.h).  Only on a reduced copy:
  // the check reads every pixel, which at full size costs about what the
  // table does.
  if (frame.scale < 1.0)
    plugin::drop_opaque_alpha(frame.layer);
}

namespace {

// The part of `texture` (a layer at the image's corner) that lies under the
// window once the texture is scaled to the whole canvas, as a layer over
// the image.  GIMP scales a layer with GEGL's scale-ratio from the origin,
// clamped at the edges, with the context's interpolation: the same
// operation here, asked only for the window's pixels, gives the pixels
// gimp_layer_scale would give there.
GimpLayer *scaled_part(const Frame &frame, GimpLayer *texture)
{
  GimpDrawable *drawable = GIMP_DRAWABLE(texture);
  const Window &window = *frame.window;
  const gint w = gimp_image_get_width(frame.image), h = gimp_image_get_height(frame.image);
  const Babl *format = gimp_drawable_get_format(drawable);
  GimpLayer *part = gimp_layer_new(frame.image, "texture", w, h, gimp_drawable_type(drawable),
                                   gimp_layer_get_opacity(texture), gimp_layer_get_mode(texture));
  {
    ObjectPtr<GeglBuffer> source{gimp_drawable_get_buffer(drawable)};
    ObjectPtr<GeglBuffer> target{gimp_drawable_get_buffer(GIMP_DRAWABLE(part))};
    // GEGL's operations are loaded in this process by the first call.
    gegl_init(nullptr, nullptr);
    ObjectPtr<GeglNode> graph{gegl_node_new()};
    GeglNode *input = gegl_node_new_child(graph.get(), "operation", "gegl:buffer-source", "buffer", source.get(),
                                          nullptr);
    GeglNode *scale = gegl_node_new_child(
        graph.get(), "operation", "gegl:scale-ratio", "origin-x", 0.0, "origin-y", 0.0, "sampler",
        GeglSamplerType(gimp_context_get_interpolation()), "abyss-policy", GEGL_ABYSS_CLAMP, "x",
        double(window.width) / gimp_drawable_get_width(drawable), "y",
        double(window.height) / gimp_drawable_get_height(drawable), nullptr);
    gegl_node_link(input, scale);
    const GeglRectangle roi{window.x, window.y, w, h};
    std::vector<guint8> pixels(std::size_t(w) * std::size_t(h) * babl_format_get_bytes_per_pixel(format));
    gegl_node_blit(scale, 1.0, &roi, format, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
    const GeglRectangle all{0, 0, w, h};
    gegl_buffer_set(target.get(), &all, 0, format, pixels.data(), GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_flush(target.get());
  }
  gimp_image_insert_layer(frame.image, part, nullptr, gimp_image_get_item_position(frame.image, GIMP_ITEM(texture)));
  gimp_image_remove_layer(frame.image, texture);
  return part;
}

}  // namespace

void texture_layers(Frame &frame, const guint8 *stream, std::span<const TextureBlend> blends)
{
  ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(stream)};
  for (const TextureBlend &blend : blends) {
    GimpLayer *layer = plugin::layer_from_pixbuf(frame.image, blend.name, pixbuf.get(), blend.opacity, blend.mode);
    gimp_image_insert_layer(frame.image, layer, nullptr, -1);
    if (frame.window)
      layer = scaled_part(frame, layer);
    else
      gimp_layer_scale(layer, frame.width, frame.height, FALSE);
    merge_down(frame, layer, blend.merge, Covers::canvas);
  }
}

void texture_layer(Frame &frame, const guint8 *stream, const TextureBlend &blend)
{
  texture_layers(frame, stream, {&blend, 1});
}

void color_layer(Frame &frame, int r, int g, int b, GimpLayerMode mode)
{
  // One colour everywhere: the image's size serves a window too.
  GimpLayer *layer = gimp_layer_new(frame.image, "color", gimp_image_get_width(frame.image),
                                    gimp_image_get_height(frame.image), GIMP_RGB_IMAGE, 100.0, mode);
  gimp_image_insert_layer(frame.image, layer, nullptr, -1);
  ObjectPtr<GeglColor> color{plugin::color_from_rgb(r / 255.0, g / 255.0, b / 255.0)};
  gimp_context_set_foreground(color.get());
  gimp_drawable_edit_fill(GIMP_DRAWABLE(layer), GIMP_FILL_FOREGROUND);
  color.reset();
  merge_down(frame, layer, GIMP_CLIP_TO_BOTTOM_LAYER, Covers::canvas);
}

void pattern_layer(Frame &frame, const PatternLayer &pattern)
{
  GimpPattern *fill = gimp_pattern_get_by_name(_(pattern.pattern));
  // GIMP tiles a pattern from the layer's corner, at the canvas's corner at
  // full size; in a window the layer starts where a whole tile of the
  // full-size layer does.
  gint x = 0, y = 0, w = frame.width, h = frame.height;
  if (frame.window) {
    gint pw = 1, ph = 1, bpp = 0;
    if (fill)
      gimp_pattern_get_info(fill, &pw, &ph, &bpp);
    x = -(frame.window->x % std::max(1, pw));
    y = -(frame.window->y % std::max(1, ph));
    w = gimp_image_get_width(frame.image) - x;
    h = gimp_image_get_height(frame.image) - y;
  }
  GimpLayer *layer = gimp_layer_new(frame.image, "texture", w, h, pattern.type, pattern.opacity, pattern.mode);
  gimp_image_insert_layer(frame.image, layer, nullptr, -1);
  gimp_layer_set_offsets(layer, x, y);
  gimp_drawable_fill(GIMP_DRAWABLE(layer), GIMP_FILL_TRANSPARENT);
  gimp_context_set_pattern(fill);
  gimp_drawable_edit_fill(GIMP_DRAWABLE(layer), GIMP_FILL_PATTERN);
  // On a reduced copy a pattern of a few pixels' period would alias: what
  // the photo shows of it at that size is its local mean.
  if (frame.scale < 1.0)
    gaussian_blur(GIMP_DRAWABLE(layer), std::min(4.0, 0.5 / frame.scale));
  merge_down(frame, layer, pattern.merge, Covers::canvas);
}

GimpLayer *layer_copy(Frame &frame)
{
  GimpLayer *copy = gimp_layer_copy(frame.layer);
  gimp_image_insert_layer(frame.image, copy, nullptr, -1);
  return copy;
}

void gaussian_blur(GimpDrawable *drawable, double std_dev)
{
  filter(drawable, "gegl:gaussian-blur", Number{"std-dev-x", std_dev}, Number{"std-dev-y", std_dev});
}

void rgb_noise(Frame &frame, double amount)
{
  GimpDrawable *drawable = GIMP_DRAWABLE(frame.layer);
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(drawable, &x, &y);
  const GeglRectangle full = full_layer_bounds(frame);
  // Where the layer's corner lies in the full-size layer's buffer.
  const gint sx = x - full.x, sy = y - full.y;
  if (!frame.window) {
    filter(drawable, "gegl:noise-rgb", Flag{"correlated", FALSE}, Flag{"independent", FALSE},
           Number{"red", amount}, Number{"green", amount}, Number{"blue", amount}, Number{"alpha", amount});
    return;
  }
  // GIMP hands a filter's output at full opacity in Replace mode to the
  // layer as it is.  The same operation runs here on a buffer that holds
  // the layer's pixels where they lie in the full-size layer's.
  gegl_init(nullptr, nullptr);
  const gint w = gimp_drawable_get_width(drawable), h = gimp_drawable_get_height(drawable);
  const Babl *format = gimp_drawable_get_format(drawable);
  const GeglRectangle own{0, 0, w, h}, there{sx, sy, w, h};
  ObjectPtr<GeglBuffer> layer{gimp_drawable_get_buffer(drawable)};
  ObjectPtr<GeglBuffer> shifted{gegl_buffer_new(&there, format)};
  gegl_buffer_copy(layer.get(), &own, GEGL_ABYSS_NONE, shifted.get(), &there);
  ObjectPtr<GeglNode> graph{gegl_node_new()};
  GeglNode *input = gegl_node_new_child(graph.get(), "operation", "gegl:buffer-source", "buffer", shifted.get(),
                                        nullptr);
  GeglNode *noise = gegl_node_new_child(graph.get(), "operation", "gegl:noise-rgb", "correlated", FALSE,
                                        "independent", FALSE, "red", amount, "green", amount, "blue", amount,
                                        "alpha", amount, nullptr);
  gegl_node_link(input, noise);
  std::vector<guint8> pixels(std::size_t(w) * std::size_t(h) * babl_format_get_bytes_per_pixel(format));
  gegl_node_blit(noise, 1.0, &there, format, pixels.data(), GEGL_AUTO_ROWSTRIDE, GEGL_BLIT_DEFAULT);
  gegl_buffer_set(layer.get(), &own, 0, format, pixels.data(), GEGL_AUTO_ROWSTRIDE);
  gegl_buffer_flush(layer.get());
  gimp_drawable_update(drawable, 0, 0, w, h);
}

void black_and_white(GimpImage *, GimpDrawable *drawable)
{
  filter(drawable, "gegl:channel-mixer", Flag{"preserve-luminosity", FALSE},  //
         Number{"rr-gain", 0.3}, Number{"rg-gain", 0.59}, Number{"rb-gain", 0.11},
         Number{"gr-gain", 0.3}, Number{"gg-gain", 0.59}, Number{"gb-gain", 0.11},
         Number{"br-gain", 0.3}, Number{"bg-gain", 0.59}, Number{"bb-gain", 0.11});
}

void levels(GimpDrawable *drawable, double low_input, double high_input, double gamma, double low_output,
            double high_output)
{
  perceptual_levels(drawable, GIMP_HISTOGRAM_VALUE, low_input, high_input, gamma, low_output, high_output);
}

void hue_saturation(GimpDrawable *drawable, GimpHueRange range, double hue_offset, double lightness,
                    double saturation, double overlap)
{
  // GIMP 3.2 deprecates this call for its "gimp:hue-saturation" filter, whose result on
  // GIMP 3.0 is not the same; the call serves both.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gimp_drawable_hue_saturation(drawable, range, hue_offset, lightness, saturation, overlap);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void desaturate(GimpDrawable *drawable)
{
  // GIMP 3.2 deprecates this call for its "gimp:desaturate" filter, whose result on
  // GIMP 3.0 is not the same; the call serves both.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gimp_drawable_desaturate(drawable, GIMP_DESATURATE_LUMINANCE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void invert(GimpDrawable *drawable)
{
  // GIMP 3.2 deprecates this call for the "gegl:invert-gamma" filter.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gimp_drawable_invert(drawable, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

namespace {

// Status and image of a procedure run; a procedure GIMP does not have, or a
// run that gives no result, counts as a failed run.
struct ProcedureResult {
  bool ok;
  GimpImage *image;
};

template <class... Args>
ProcedureResult run_procedure(const char *name, Args... args)
{
  GimpProcedure *procedure = gimp_pdb_lookup_procedure(gimp_get_pdb(), name);
  if (!procedure)
    return {false, nullptr};
  ValueArrayPtr values{gimp_procedure_run(procedure, args..., nullptr)};
  if (!values || gimp_value_array_length(values.get()) < 2 ||
      GIMP_VALUES_GET_ENUM(values.get(), 0) != GIMP_PDB_SUCCESS)
    return {false, nullptr};
  GimpImage *image = GIMP_IMAGE(GIMP_VALUES_GET_IMAGE(values.get(), 1));
  return {image != nullptr, image};
}

}  // namespace

std::optional<Decomposed> decompose(GimpImage *input, GimpDrawable **inputs, const char *type)
{
  const ProcedureResult result =
      run_procedure("plug-in-decompose", "run-mode", GIMP_RUN_NONINTERACTIVE, "image", input, "drawables", inputs,
                    "decompose-type", type, "layers-mode", TRUE, "use-registration", FALSE);
  if (!result.ok) {
    gimp_message("Running procedure 'plug-in-decompose' failed");
    return std::nullopt;
  }
  Decomposed decomposed{ScratchImage{result.image}, GFreePtr<GimpLayer *>{gimp_image_get_layers(result.image)}};
  if (gimp_core_object_array_get_length(reinterpret_cast<GObject **>(decomposed.layers.get())) < 3) {
    gimp_message("Running procedure 'plug-in-decompose' failed");
    return std::nullopt;
  }
  return decomposed;
}

ScratchImage compose(Decomposed decomposed, const char *type, const char *failure_text)
{
  GimpLayer **layers = decomposed.layers.get();
  const GimpDrawable *first[] = {GIMP_DRAWABLE(layers[0]), nullptr};
  ProcedureResult result =
      run_procedure("plug-in-drawable-compose", "run-mode", GIMP_RUN_NONINTERACTIVE, "image",
                    decomposed.image.get(), "drawables", first, "drawable-2", layers[1], "drawable-3", layers[2],
                    "compose-type", type);
  decomposed.image.reset();
  if (!result.ok) {
    gimp_message(failure_text);
    return nullptr;
  }
  return ScratchImage{result.image};
}

namespace {

// While it lives the layer's alpha waits in a layer mask and the layer is
// opaque; then the mask becomes the alpha again.  The composed image has no
// alpha, so anchoring it would otherwise fill the layer's transparent parts.
// A layer that has a mask of its own is left as it is.
class AlphaAside {
 public:
  explicit AlphaAside(GimpLayer *layer)
      : layer_{gimp_drawable_has_alpha(GIMP_DRAWABLE(layer)) && !gimp_layer_get_mask(layer) ? layer : nullptr}
  {
    if (!layer_)
      return;
    gimp_layer_add_mask(layer_, gimp_layer_create_mask(layer_, GIMP_ADD_MASK_ALPHA_TRANSFER));
    gimp_layer_set_edit_mask(layer_, FALSE);
  }
  ~AlphaAside()
  {
    if (layer_)
      gimp_layer_remove_mask(layer_, GIMP_MASK_APPLY);
  }
  AlphaAside(const AlphaAside &) = delete;
  AlphaAside &operator=(const AlphaAside &) = delete;

 private:
  GimpLayer *layer_;
};

}  // namespace

void paste_back(Frame &frame, ScratchImage temporary)
{
  const GimpDrawable *copied[] = {GIMP_DRAWABLE(plugin::first_selected_layer(temporary.get())), nullptr};
  if (copied[0] && gimp_edit_copy(copied)) {
    plugin::SelectionAside aside{frame.image};
    AlphaAside alpha{frame.layer};
    GFreePtr<GimpDrawable *> pasted{gimp_edit_paste(GIMP_DRAWABLE(frame.layer), FALSE)};
    if (pasted && pasted.get()[0])
      gimp_floating_sel_anchor(GIMP_LAYER(pasted.get()[0]));
  }
}

void edge_fill(Frame &frame, double r, double g, double b)
{
  // Under 3 pixels wide or high every pixel lies on the edge, and the inner
  // rectangle would have no area: GIMP refuses it, and inverting would select
  // the complement of whatever the user had selected.
  const bool all_edge = frame.width < 3 || frame.height < 3;
  // With a window the canvas's corner lies up and to the left of the image's.
  const double x = frame.window ? -frame.window->x : 0.0, y = frame.window ? -frame.window->y : 0.0;
  if (all_edge) {
    gimp_selection_none(frame.image);
  } else {
    gimp_image_select_rectangle(frame.image, GIMP_CHANNEL_OP_REPLACE, x + 1.0, y + 1.0, frame.width - 2.0,
                                frame.height - 2.0);
    gimp_selection_invert(frame.image);
    // A window inside the canvas holds none of the frame; an empty selection
    // would fill it all.
    if (gimp_selection_is_empty(frame.image))
      return;
  }
  ObjectPtr<GeglColor> color{plugin::color_from_rgb(r, g, b)};
  gimp_context_set_foreground(color.get());
  gimp_drawable_edit_fill(GIMP_DRAWABLE(plugin::first_selected_layer(frame.image)), GIMP_FILL_FOREGROUND);
  gimp_selection_none(frame.image);
}

}  // namespace effects
