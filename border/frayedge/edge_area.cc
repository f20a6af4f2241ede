#include "edge_area.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "edge_compose.h"
#include "layer_pixels.h"
#include "ripped_edge.h"

namespace edge_area {

struct Edge {
  std::shared_ptr<const edge_compose::LocalStretch> stretch;
  edge_compose::Formats formats;
  edge_compose::Colour colour;
  bool unchanged;  // opacity 0: OK leaves the layer as it is
};

namespace {

GeglRectangle intersection(const GeglRectangle &a, const GeglRectangle &b)
{
  GeglRectangle r{};
  gegl_rectangle_intersect(&r, &a, &b);
  return r;
}

std::shared_ptr<const Edge> edge_of(GimpDrawable *drawable, std::shared_ptr<const edge_compose::LocalStretch> stretch,
                                    const FrayedgeValues &values)
{
  if (!stretch)
    return nullptr;
  const edge_compose::Formats f = edge_compose::formats_of(drawable, stretch->stretched().format);
  return std::make_shared<const Edge>(
      Edge{std::move(stretch), f, edge_compose::colour_of(values, f), values.opacity <= 0.0});
}

// `composed` (the pixels of `written`, in the drawable's format) merged
// over `original` through the image's selection there, as GIMP merges OK's
// shadow buffer: in a scratch image of the region's size with a layer of
// the drawable's type holding `original`, and the selection's part as its
// selection, taken from the alpha of a second layer (GIMP copies a layer's
// alpha into a selection value for value; a channel of the image's would
// hold perceptual values).  The image is deleted on return; nullopt when
// GIMP refused.
std::optional<std::vector<guint8>> through_selection(GimpDrawable *drawable, const GeglRectangle &written,
                                                     const std::vector<guint8> &original,
                                                     const std::vector<guint8> &composed)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  const gint w = written.width, h = written.height;
  const std::size_t n = std::size_t(w) * std::size_t(h);
  std::vector<float> selected(n);
  {
    GimpDrawable *selection = GIMP_DRAWABLE(gimp_image_get_selection(image));
    plugin::ObjectPtr<GeglBuffer> buffer{gimp_drawable_get_buffer(selection)};
    if (!buffer)
      return std::nullopt;
    gegl_buffer_get(buffer.get(), &written, 1.0, babl_format("Y float"), selected.data(), GEGL_AUTO_ROWSTRIDE,
                    GEGL_ABYSS_NONE);
  }
  // Nothing selected here: OK leaves these pixels (and an empty selection
  // in the scratch image would stand for all of it).
  if (std::all_of(selected.begin(), selected.end(), [](float v) { return v <= 0.0f; }))
    return original;

  const Babl *own = gimp_drawable_get_format(drawable);
  plugin::ScratchImage scratch{
      gimp_image_new_with_precision(w, h, gimp_image_get_base_type(image), gimp_image_get_precision(image))};
  if (!scratch)
    return std::nullopt;
  gimp_image_undo_disable(scratch.get());
  if (plugin::ObjectPtr<GimpColorProfile> profile{gimp_image_get_color_profile(image)})
    gimp_image_set_color_profile(scratch.get(), profile.get());
  GimpLayer *layer =
      gimp_layer_new(scratch.get(), "photo", w, h, gimp_drawable_type(drawable), 100.0, GIMP_LAYER_MODE_NORMAL);
  if (!layer || !gimp_image_insert_layer(scratch.get(), layer, nullptr, 0))
    return std::nullopt;
  const GimpImageType alpha_type = gimp_image_get_base_type(image) == GIMP_GRAY ? GIMP_GRAYA_IMAGE : GIMP_RGBA_IMAGE;
  GimpLayer *alpha = gimp_layer_new(scratch.get(), "selection", w, h, alpha_type, 100.0, GIMP_LAYER_MODE_NORMAL);
  if (!alpha || !gimp_image_insert_layer(scratch.get(), alpha, nullptr, 0))
    return std::nullopt;
  const GeglRectangle local{0, 0, w, h};
  {
    std::vector<float> rgba(4 * n, 0.0f);
    for (std::size_t i = 0; i < n; ++i)
      rgba[4 * i + 3] = selected[i];
    plugin::ObjectPtr<GeglBuffer> mask{gimp_drawable_get_buffer(GIMP_DRAWABLE(alpha))};
    plugin::ObjectPtr<GeglBuffer> photo{gimp_drawable_get_buffer(GIMP_DRAWABLE(layer))};
    if (!mask || !photo)
      return std::nullopt;
    gegl_buffer_set(mask.get(), &local, 0, babl_format("RGBA float"), rgba.data(), GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_set(photo.get(), &local, 0, own, original.data(), GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_flush(mask.get());
    gegl_buffer_flush(photo.get());
  }
  {
    // The alpha as it is, whatever the user's feather.
    plugin::ContextScope context;
    gimp_context_set_feather(FALSE);
    if (!gimp_image_select_item(scratch.get(), GIMP_CHANNEL_OP_REPLACE, GIMP_ITEM(alpha)))
      return std::nullopt;
  }
  if (!layer_pixels::write(GIMP_DRAWABLE(layer), {0, 0, w, h}, own, composed.data()))
    return std::nullopt;
  return layer_pixels::read(GIMP_DRAWABLE(layer), {0, 0, w, h}, own);
}

plugin::ObjectPtr<GdkPixbuf> edged_area(GimpDrawable *drawable, const Edge &edge, const GeglRectangle &area)
{
  if (edge.unchanged)
    return ui::area_pixbuf(drawable, area);
  if (area.width <= 0 || area.height <= 0)
    return nullptr;
  plugin::ObjectPtr<GdkPixbuf> pixbuf{gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, area.width, area.height)};
  if (!pixbuf)
    return nullptr;
  gdk_pixbuf_fill(pixbuf.get(), 0);
  const GeglRectangle a = intersection(
      area, {0, 0, gimp_drawable_get_width(drawable), gimp_drawable_get_height(drawable)});
  if (a.width <= 0 || a.height <= 0)
    return pixbuf;
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  gint tx = 0, ty = 0;
  gimp_drawable_get_offsets(drawable, &tx, &ty);
  // The region on the image's canvas, and its part on it, where the mask lies.
  const GeglRectangle written{a.x + tx, a.y + ty, a.width, a.height};
  const GeglRectangle c = intersection(written, {0, 0, gimp_image_get_width(image), gimp_image_get_height(image)});
  const layer_pixels::Rect on_canvas{c.x, c.y, c.width, c.height};
  const edge_compose::Formats &f = edge.formats;
  const std::vector<guint8> mask =
      c.width > 0 && c.height > 0 ? edge_compose::mask_of(edge.stretch->stretched(), on_canvas, f) : std::vector<guint8>{};
  std::vector<guint8> photo = layer_pixels::read(drawable, {a.x, a.y, a.width, a.height}, f.own);
  const bool selected = !gimp_selection_is_empty(image);
  const std::vector<guint8> original = selected ? photo : std::vector<guint8>{};
  edge_compose::compose_rows(f, edge.colour, photo.data(), a.width, a.height, written.x, written.y, on_canvas,
                             mask.data());
  if (selected) {
    std::optional<std::vector<guint8>> merged = through_selection(drawable, written, original, photo);
    if (!merged)
      return nullptr;
    photo = std::move(*merged);
  }
  // As ui::area_pixbuf reads a drawable.
  const Babl *to_pixbuf = babl_fish(f.own, babl_format_with_space("R'G'B'A u8", f.own));
  const std::size_t bpp = babl_format_get_bytes_per_pixel(f.own);
  guint8 *out = gdk_pixbuf_get_pixels(pixbuf.get());
  const gint stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  for (gint y = 0; y < a.height; ++y)
    babl_process(to_pixbuf, photo.data() + bpp * std::size_t(y) * a.width,
                 out + std::size_t(y + a.y - area.y) * stride + 4 * std::size_t(a.x - area.x), a.width);
  return pixbuf;
}

}  // namespace

std::shared_ptr<const Edge> edge_new(GimpDrawable *drawable, const FrayedgeValues &values)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{texture_pixbuf(values)};
  if (!pixbuf)
    return nullptr;
  return edge_of(drawable, edge_compose::local_stretch_new(drawable, pixbuf.get()), values);
}

ui::FullSizeView full_size_view(GimpDrawable *drawable, std::shared_ptr<const Edge> edge)
{
  const auto before = [drawable](const GeglRectangle &area) { return ui::area_pixbuf(drawable, area); };
  ui::FullSizeView view{gimp_drawable_get_width(drawable), gimp_drawable_get_height(drawable), before, before};
  if (edge)
    view.after = [drawable, edge](const GeglRectangle &area) { return edged_area(drawable, *edge, area); };
  return view;
}

ui::FullSizeView Views::view(const FrayedgeValues &values)
{
  const bool same = edge_ && (values.texture ? stream_ == values.texture
                                             : picture_ && picture_.get() == values.custom_pixels.get());
  if (same) {
    edge_ = edge_of(drawable_, edge_->stretch, values);
  } else {
    edge_.reset();
    edge_ = edge_new(drawable_, values);
  }
  stream_ = edge_ ? values.texture : nullptr;
  // The picture is held, so that no later picture can take its address.
  picture_.reset(edge_ && !values.texture ? GDK_PIXBUF(g_object_ref(values.custom_pixels.get())) : nullptr);
  return full_size_view(drawable_, edge_);
}

}  // namespace edge_area
