#include "work_copy.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace plugin {

WorkCopy work_copy_new(GimpDrawable *drawable)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  ScratchImage scratch{gimp_image_new_with_precision(gimp_image_get_width(image), gimp_image_get_height(image),
                                                     gimp_image_get_base_type(image),
                                                     gimp_image_get_precision(image))};
  gimp_image_undo_disable(scratch.get());
  if (ObjectPtr<GimpColorProfile> profile{gimp_image_get_color_profile(image)})
    gimp_image_set_color_profile(scratch.get(), profile.get());

  GimpLayer *layer = gimp_layer_new_from_drawable(drawable, scratch.get());
  gimp_image_insert_layer(scratch.get(), layer, nullptr, 0);
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(drawable, &x, &y);
  gimp_layer_set_offsets(layer, x, y);
  gimp_layer_set_mode(layer, GIMP_LAYER_MODE_NORMAL);
  gimp_layer_set_opacity(layer, 100.0);
  gimp_item_set_visible(GIMP_ITEM(layer), TRUE);
  gimp_item_set_lock_position(GIMP_ITEM(layer), FALSE);
  const GimpLayer *selected[] = {layer, nullptr};
  gimp_image_set_selected_layers(scratch.get(), selected);
  return {std::move(scratch), layer};
}

namespace {

// GIMP itself writes `result` into the drawable: a filter on the drawable
// whose operation, Replace at full opacity, hands on its aux input (the
// result's pixels) as it stands, merged through the selection like any
// filter.  The pixels never travel through the plug-in.  False when GIMP
// offers no such filter.
bool merge_in_core(GimpDrawable *result, GimpDrawable *drawable)
{
  GimpDrawableFilter *filter = gimp_drawable_filter_new(drawable, "gimp:replace", nullptr);
  if (!filter)
    return false;
  gimp_drawable_filter_set_aux_input(filter, "aux", result);
  gimp_drawable_filter_set_blend_mode(filter, GIMP_LAYER_MODE_REPLACE);
  gimp_drawable_filter_set_opacity(filter, 1.0);
  gimp_drawable_merge_filter(drawable, filter);
  return true;
}

// The plug-in copies the result into the drawable's shadow, tile by tile
// over the wire, and GIMP merges the shadow.
bool merge_through_shadow(GimpDrawable *result, GimpDrawable *drawable, gint x0, gint y0, gint x1, gint y1)
{
  gint x = 0, y = 0, rx = 0, ry = 0;
  gimp_drawable_get_offsets(drawable, &x, &y);
  gimp_drawable_get_offsets(result, &rx, &ry);
  const gint w = gimp_drawable_get_width(drawable), h = gimp_drawable_get_height(drawable);
  {
    ObjectPtr<GeglBuffer> shadow{gimp_drawable_get_shadow_buffer(drawable)};
    ObjectPtr<GeglBuffer> source{gimp_drawable_get_buffer(result)};
    if (!shadow || !source)
      return false;
    // Where the result does not reach, the shadow keeps the layer's pixels.
    if (x0 != 0 || y0 != 0 || x1 != w || y1 != h) {
      ObjectPtr<GeglBuffer> own{gimp_drawable_get_buffer(drawable)};
      if (!own)
        return false;
      gegl_buffer_copy(own.get(), nullptr, GEGL_ABYSS_NONE, shadow.get(), nullptr);
    }
    const GeglRectangle from{x0 + x - rx, y0 + y - ry, x1 - x0, y1 - y0};
    const GeglRectangle to{x0, y0, x1 - x0, y1 - y0};
    gegl_buffer_copy(source.get(), &from, GEGL_ABYSS_NONE, shadow.get(), &to);
    gegl_buffer_flush(shadow.get());
  }
  return gimp_drawable_merge_shadow(drawable, TRUE);
}

}  // namespace

bool write_back(GimpDrawable *result, GimpDrawable *drawable, Through through)
{
  gint x = 0, y = 0, rx = 0, ry = 0;
  gimp_drawable_get_offsets(drawable, &x, &y);
  gimp_drawable_get_offsets(result, &rx, &ry);
  const gint w = gimp_drawable_get_width(drawable), h = gimp_drawable_get_height(drawable);
  const gint rw = gimp_drawable_get_width(result), rh = gimp_drawable_get_height(result);

  // The part of the drawable that `result` covers, in the drawable's own
  // coordinates.
  const gint x0 = std::max(0, rx - x), y0 = std::max(0, ry - y);
  const gint x1 = std::min(w, rx + rw - x), y1 = std::min(h, ry + rh - y);
  if (x1 <= x0 || y1 <= y0)
    return true;

  std::optional<SelectionAside> aside;
  if (through == Through::everything)
    aside.emplace(gimp_item_get_image(GIMP_ITEM(drawable)));
  else if (selection_misses(drawable))
    return true;
  // A filter's aux input is read from its own origin, so the core path
  // needs a result in the drawable's very bounds.  With a selection GIMP
  // merges such a filter over the selection's bounds moved by its offset,
  // and grows the layer to hold them (GIMP 3.0.4: a 20 x 20 layer with
  // (5, 5, 10, 10) selected became 25 x 25): through a selection the
  // shadow, which GIMP merges within the layer, takes the result.
  const bool same_bounds = rx == x && ry == y && rw == w && rh == h;
  const bool selected = !gimp_selection_is_empty(gimp_item_get_image(GIMP_ITEM(drawable)));
  if (!(same_bounds && !selected && merge_in_core(result, drawable)) &&
      !merge_through_shadow(result, drawable, x0, y0, x1, y1))
    return false;
  return gimp_drawable_update(drawable, 0, 0, w, h);
}

bool selection_misses(GimpDrawable *drawable)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  gint x = 0, y = 0, w = 0, h = 0;
  return !gimp_selection_is_empty(image) && !gimp_drawable_mask_intersect(drawable, &x, &y, &w, &h);
}

GimpLayer *counterpart(GimpImage *copy, GimpDrawable *drawable)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  std::vector<gint> path;  // positions from the drawable up to the top level
  for (GimpItem *item = GIMP_ITEM(drawable); item; item = gimp_item_get_parent(item))
    path.push_back(gimp_image_get_item_position(image, item));

  GimpItem *found = nullptr;
  for (auto position = path.rbegin(); position != path.rend(); ++position) {
    GFreePtr<GimpItem *> items{found ? gimp_item_get_children(found)
                                     : reinterpret_cast<GimpItem **>(gimp_image_get_layers(copy))};
    const gint count = items ? gint(gimp_core_object_array_get_length(reinterpret_cast<GObject **>(items.get()))) : 0;
    if (*position < 0 || *position >= count)
      return nullptr;
    found = items.get()[*position];
  }
  return found && GIMP_IS_LAYER(found) ? GIMP_LAYER(found) : nullptr;
}

gint preview_size(gint width, gint height)
{
  return std::min(480, std::max(width, height));
}

PreviewCopy preview_copy_new(GimpDrawable *drawable)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  ScratchImage copy{gimp_image_duplicate(image)};
  gimp_image_undo_disable(copy.get());
  const gint w = gimp_image_get_width(image), h = gimp_image_get_height(image);
  if (const gint size = preview_size(w, h); std::max(w, h) > size) {
    const auto [rw, rh] = reduced_size(w, h, size);
    gimp_image_scale(copy.get(), rw, rh);
  }
  GimpLayer *layer = counterpart(copy.get(), drawable);
  return {std::move(copy), layer};
}

std::pair<gint, gint> reduced_size(gint w, gint h, gint size)
{
  if (std::max(w, h) <= size)
    return {w, h};
  const double factor = double(size) / std::max(w, h);
  return {std::max(1, int(std::lround(w * factor))), std::max(1, int(std::lround(h * factor)))};
}

bool drawable_is_the_picture(GimpDrawable *drawable)
{
  if (!GIMP_IS_LAYER(drawable))
    return false;
  GimpLayer *layer = GIMP_LAYER(drawable);
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  GFreePtr<GimpLayer *> layers{gimp_image_get_layers(image)};
  if (!layers || layers.get()[0] != layer || layers.get()[1] != nullptr)
    return false;
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(drawable, &x, &y);
  return x == 0 && y == 0 && gimp_drawable_get_width(drawable) == gimp_image_get_width(image) &&
         gimp_drawable_get_height(drawable) == gimp_image_get_height(image) && gimp_item_get_visible(GIMP_ITEM(layer)) &&
         gimp_layer_get_mode(layer) == GIMP_LAYER_MODE_NORMAL && gimp_layer_get_opacity(layer) == 100.0 &&
         !gimp_layer_get_mask(layer);
}

namespace {

// Whether the drawable alone makes the preview copy, reduced in strips.
bool drawable_alone(GimpDrawable *drawable)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  return drawable_is_the_picture(drawable) && gimp_image_get_base_type(image) != GIMP_INDEXED &&
         !gimp_item_is_group(GIMP_ITEM(drawable)) && gimp_selection_is_empty(image);
}

// The copy of a one-layer picture: an image of the reduced size with an
// empty layer of the drawable's type, filled by the strips.
PreviewCopy strips_copy(GimpDrawable *drawable, gint w, gint h)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  ScratchImage copy{gimp_image_new_with_precision(w, h, gimp_image_get_base_type(image), gimp_image_get_precision(image))};
  gimp_image_undo_disable(copy.get());
  if (ObjectPtr<GimpColorProfile> profile{gimp_image_get_color_profile(image)})
    gimp_image_set_color_profile(copy.get(), profile.get());
  GFreePtr<gchar> name{gimp_item_get_name(GIMP_ITEM(drawable))};
  GimpLayer *layer = gimp_layer_new(copy.get(), name.get(), w, h, gimp_drawable_type(drawable), 100.0,
                                    GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(copy.get(), layer, nullptr, 0);
  return {std::move(copy), layer};
}

}  // namespace

void queue_preview_copy(WorkSteps &steps, GimpDrawable *drawable, PreviewCopy &copy)
{
  steps.then("preview copy: begin", [&steps, drawable, &copy] {
    GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
    const gint w = gimp_image_get_width(image), h = gimp_image_get_height(image);
    const auto [rw, rh] = reduced_size(w, h, preview_size(w, h));
    if (drawable_alone(drawable)) {
      copy = strips_copy(drawable, rw, rh);
      const gint rows = strip_rows(w, h, rh);
      for (gint r0 = 0; r0 < rh; r0 += rows) {
        const gint r1 = std::min(rh, r0 + rows);
        steps.next("preview copy: strip", [drawable, &copy, r0, r1, rw = rw, rh = rh] {
          GimpDrawable *layer = GIMP_DRAWABLE(copy.layer);
          reduce_rows(drawable, layer, r0, r1);
          // The last strip shows them all.
          if (r1 == rh)
            gimp_drawable_update(layer, 0, 0, rw, rh);
        });
      }
      return;
    }
    // Other layers, a selection, offsets: the whole image, duplicated now
    // and reduced a layer, a strip or a channel at a time.
    ReducedCopy reduced = reduced_copy_begin(image, rw, rh);
    copy.image = std::move(reduced.image);
    steps.next(std::move(reduced.steps));
    steps.next("preview copy: its layer", [drawable, &copy] { copy.layer = counterpart(copy.image.get(), drawable); });
  });
}

}  // namespace plugin
