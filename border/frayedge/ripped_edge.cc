#include "ripped_edge.h"

#include <algorithm>

#include "masks.h"
#include "plugin_support.h"
#include "work_copy.h"

GdkPixbuf *texture_pixbuf(const FrayedgeValues &values)
{
  if (values.texture)
    return plugin::pixbuf_from_stream(values.texture);
  if (values.custom_pixels)
    return GDK_PIXBUF(g_object_ref(values.custom_pixels.get()));
  return nullptr;
}

namespace {

// What GIMP said of the request that failed last, for the run's error.
std::string refusal()
{
  const gchar *error = gimp_pdb_get_last_error(gimp_get_pdb());
  return error && error[0] ? error : "GIMP refused to compose the edge.";
}

// Whether the filter or procedure GIMP ran last succeeded; the calls that
// merge a filter return nothing of their own.
bool last_succeeded()
{
  return gimp_pdb_get_last_status(gimp_get_pdb()) == GIMP_PDB_SUCCESS;
}

// The layer "texture" in `image`: the texture stretched to the canvas at
// (0, 0), with the user's interpolation, and inverted in linear light;
// nullptr when GIMP refused a step.
GimpLayer *stretched_texture_new(GimpImage *image, GdkPixbuf *pixbuf)
{
  GimpLayer *texture = plugin::layer_from_pixbuf(image, "texture", pixbuf, 100.0, GIMP_LAYER_MODE_NORMAL);
  if (!texture || !gimp_image_insert_layer(image, texture, nullptr, -1))
    return nullptr;
  if (!gimp_layer_scale(texture, gimp_image_get_width(image), gimp_image_get_height(image), FALSE))
    return nullptr;
  // What gimp_drawable_invert(texture, TRUE) did, which GIMP 3.2 deprecates.
  gimp_drawable_merge_new_filter(GIMP_DRAWABLE(texture), "gegl:invert-linear", nullptr, GIMP_LAYER_MODE_REPLACE, 1.0,
                                 nullptr);
  return last_succeeded() ? texture : nullptr;
}

// The layer "color" of the border colour over the whole canvas, above the
// image's selected layer, at the border opacity, with a white mask; nullptr
// when GIMP refused a step.  The fill's colour is set in a context of the
// plug-in's own, so that the user's foreground stays.
GimpLayer *color_layer_new(GimpImage *image, const FrayedgeValues &values)
{
  GimpLayer *color = gimp_layer_new(image, "color", gimp_image_get_width(image), gimp_image_get_height(image),
                                    GIMP_RGBA_IMAGE, values.opacity, GIMP_LAYER_MODE_NORMAL);
  if (!color || !gimp_image_insert_layer(image, color, nullptr, -1))
    return nullptr;
  {
    plugin::ContextScope own_context;
    plugin::ObjectPtr<GeglColor> white{values.color ? nullptr : gegl_color_new("white")};
    if (!gimp_context_set_foreground(values.color ? values.color.get() : white.get()) ||
        !gimp_drawable_edit_fill(GIMP_DRAWABLE(color), GIMP_FILL_FOREGROUND))
      return nullptr;
  }
  GimpLayerMask *mask = gimp_layer_create_mask(color, GIMP_ADD_MASK_WHITE);
  return mask && gimp_layer_add_mask(color, mask) ? color : nullptr;
}

// The texture laid over the colour layer's white mask as a layer in Normal
// mode lies over what is below it: GIMP converts its pixels to the mask's
// grey, and where the texture is transparent the mask stays white.  A
// filter on the mask whose operation hands on its aux input (the texture's
// pixels) as it stands, merged Normal at full opacity; the texture may be in
// another image of the same canvas.
bool lay_into_mask(GimpLayer *color, GimpLayer *texture)
{
  GimpDrawable *mask = GIMP_DRAWABLE(gimp_layer_get_mask(color));
  GimpDrawableFilter *filter = gimp_drawable_filter_new(mask, "gimp:replace", nullptr);
  if (!filter)
    return false;
  gimp_drawable_filter_set_aux_input(filter, "aux", GIMP_DRAWABLE(texture));
  gimp_drawable_filter_set_blend_mode(filter, GIMP_LAYER_MODE_NORMAL);
  gimp_drawable_filter_set_opacity(filter, 1.0);
  gimp_drawable_merge_filter(mask, filter);
  return last_succeeded();
}

// Whether the colour reaches any pixel of `source` within the selection of
// `target`'s image: the mask is clear (0) all over the part of the canvas
// where the layer and the selection's bounds meet.  GIMP's histogram counts
// a mask in bins, 256 for 8 bits and more for deeper ones; a mask value in
// the first bin (below 1/255 at 8 bits) counts as clear.
bool edge_reaches(GimpImage *work, GimpLayer *color, GimpDrawable *source, GimpDrawable *target)
{
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(source, &x, &y);
  gint x0 = std::max(0, x), y0 = std::max(0, y);
  gint x1 = std::min(gimp_image_get_width(work), x + gimp_drawable_get_width(source));
  gint y1 = std::min(gimp_image_get_height(work), y + gimp_drawable_get_height(source));
  gboolean selected = FALSE;
  gint sx0 = 0, sy0 = 0, sx1 = 0, sy1 = 0;
  if (gimp_selection_bounds(gimp_item_get_image(GIMP_ITEM(target)), &selected, &sx0, &sy0, &sx1, &sy1) && selected) {
    x0 = std::max(x0, sx0), y0 = std::max(y0, sy0);
    x1 = std::min(x1, sx1), y1 = std::min(y1, sy1);
  }
  if (x1 <= x0 || y1 <= y0)
    return false;
  gimp_image_select_rectangle(work, GIMP_CHANNEL_OP_REPLACE, x0, y0, x1 - x0, y1 - y0);
  gdouble mean = 0, std_dev = 0, median = 0, pixels = 0, clear = 0, percentile = 0;
  const bool counted = gimp_drawable_histogram(GIMP_DRAWABLE(gimp_layer_get_mask(color)), GIMP_HISTOGRAM_VALUE, 0.0,
                                               0.0, &mean, &std_dev, &median, &pixels, &clear, &percentile);
  gimp_selection_none(work);
  // Counted or not, a write that changes nothing does no harm.
  return !counted || clear < pixels;
}

// The ripped edge composed in `work` (a work copy of `source`) with the
// stretched `texture`: the colour layer masked by it and merged down onto
// the copy, clipped to it.  The merged layer, or nullptr with `reason` when
// GIMP refused a step.  With `reaches`, it first finds whether the edge
// changes anything of `target` (edge_reaches), and gives nullptr without a
// reason when it does not.
GimpLayer *compose(plugin::WorkCopy &work, GimpLayer *texture, const FrayedgeValues &values, std::string &reason,
                   GimpDrawable *source = nullptr, GimpDrawable *target = nullptr)
{
  GimpImage *image = work.image.get();
  GimpLayer *color = color_layer_new(image, values);
  if (!color || !lay_into_mask(color, texture)) {
    reason = refusal();
    return nullptr;
  }
  // A texture stretched in `work` itself goes before the merge.
  if (gimp_item_get_image(GIMP_ITEM(texture)) == image && !gimp_image_remove_layer(image, texture)) {
    reason = refusal();
    return nullptr;
  }
  if (target && !edge_reaches(image, color, source, target))
    return nullptr;
  GimpLayer *merged = gimp_image_merge_down(image, color, GIMP_CLIP_TO_BOTTOM_LAYER);
  if (!merged)
    reason = refusal();
  return merged;
}

// The masks last used, for going back and forth between a few; a bound, so
// that a page of hundreds of pictures does not grow GIMP by a mask each.
// Room for all the built-in ones, which the dialog stretches ahead, and a
// few of the user's pictures.
constexpr std::size_t kept_textures = top_texture_count + 5;

}  // namespace

EdgeOutcome frayedge(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values)
{
  using What = EdgeOutcome::What;
  plugin::ObjectPtr<GdkPixbuf> pixbuf{texture_pixbuf(values)};
  if (!pixbuf || values.opacity <= 0.0)
    return {What::unchanged, {}};
  plugin::WorkCopy work = plugin::work_copy_new(source);
  GimpLayer *texture = stretched_texture_new(work.image.get(), pixbuf.get());
  if (!texture)
    return {What::refused, refusal()};
  std::string reason;
  GimpLayer *result = compose(work, texture, values, reason, source, target);
  if (!result)
    return {reason.empty() ? What::unchanged : What::refused, reason};
  plugin::UndoGroup undo{gimp_item_get_image(GIMP_ITEM(target))};
  if (!plugin::write_back(GIMP_DRAWABLE(result), target))
    return {What::refused, refusal()};
  return {What::written, {}};
}

StretchedTextures stretched_textures_new(GimpDrawable *source)
{
  return {plugin::work_copy_new(source), {}};
}

bool stretched_texture_keep(const FrayedgeValues &values, StretchedTextures &kept)
{
  auto same = [&](const StretchedTextures::Texture &t) {
    return values.texture ? t.stream == values.texture : t.picture.get() == values.custom_pixels.get();
  };
  auto found = std::find_if(kept.textures.begin(), kept.textures.end(), same);
  if (found != kept.textures.end()) {
    std::rotate(found, found + 1, kept.textures.end());
    return true;
  }
  plugin::ObjectPtr<GdkPixbuf> pixbuf{texture_pixbuf(values)};
  if (!pixbuf)
    return false;
  if (kept.textures.size() == kept_textures) {
    gimp_image_remove_layer(kept.image.image.get(), kept.textures.front().layer);
    kept.textures.erase(kept.textures.begin());
  }
  GimpLayer *layer = stretched_texture_new(kept.image.image.get(), pixbuf.get());
  if (!layer)
    return false;
  // The picture is held, so that no later picture can take its address.
  kept.textures.push_back(
      {values.texture,
       plugin::ObjectPtr<GdkPixbuf>{values.texture ? nullptr : GDK_PIXBUF(g_object_ref(values.custom_pixels.get()))},
       layer});
  return true;
}

bool stretched_texture_ahead(const guint8 *stream, StretchedTextures &kept)
{
  if (kept.textures.size() == kept_textures ||
      std::any_of(kept.textures.begin(), kept.textures.end(), [&](const auto &t) { return t.stream == stream; }))
    return false;
  plugin::ObjectPtr<GdkPixbuf> pixbuf{plugin::pixbuf_from_stream(stream)};
  GimpLayer *layer = stretched_texture_new(kept.image.image.get(), pixbuf.get());
  if (!layer)
    return false;
  kept.textures.insert(kept.textures.begin(), StretchedTextures::Texture{stream, nullptr, layer});
  return true;
}

bool frayedge_preview(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values,
                      StretchedTextures &kept)
{
  if (!stretched_texture_keep(values, kept))
    return false;
  plugin::WorkCopy work = plugin::work_copy_new(source);
  std::string reason;
  GimpLayer *result = compose(work, kept.textures.back().layer, values, reason);
  return result && plugin::write_back(GIMP_DRAWABLE(result), target);
}
