#include "reduced_copy.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace plugin {

namespace {

// Rows of the reduced drawable computed above and below a strip and thrown
// away: the resampler reads past a crop's edge.
constexpr gint strip_margin = 3;

gint top_level_count(GimpImage *image)
{
  GFreePtr<GimpLayer *> layers{gimp_image_get_layers(image)};
  gint count = 0;
  for (GimpLayer **layer = layers.get(); layer && *layer; ++layer)
    ++count;
  return count;
}

// A copy of `drawable` as a layer at the bottom of `image`, unlocked so
// that a crop and a scale may change it (a copy keeps the locks).
GimpLayer *bottom_copy(GimpDrawable *drawable, GimpImage *image)
{
  GimpLayer *layer = gimp_layer_new_from_drawable(drawable, image);
  gimp_image_insert_layer(image, layer, nullptr, top_level_count(image));
  if (gimp_item_get_lock_content(GIMP_ITEM(layer)))
    gimp_item_set_lock_content(GIMP_ITEM(layer), FALSE);
  if (gimp_item_get_lock_position(GIMP_ITEM(layer)))
    gimp_item_set_lock_position(GIMP_ITEM(layer), FALSE);
  return layer;
}

// An empty layer over rows [top, bottom) of `channel`'s image whose mask
// is those rows of the channel: a channel is scaled in strips as such a
// layer's mask.
GimpLayer *channel_strip(GimpChannel *channel, gint top, gint bottom)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(channel));
  const GimpImageType type = gimp_image_get_base_type(image) == GIMP_GRAY ? GIMP_GRAYA_IMAGE : GIMP_RGBA_IMAGE;
  GimpLayer *layer = gimp_layer_new(image, "channel", gimp_drawable_get_width(GIMP_DRAWABLE(channel)), bottom - top,
                                    type, 100.0, GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, layer, nullptr, top_level_count(image));
  gimp_layer_set_offsets(layer, 0, top);
  GimpChannel *selected[] = {channel, nullptr};
  gimp_image_set_selected_channels(image, const_cast<const GimpChannel **>(selected));
  gimp_layer_add_mask(layer, gimp_layer_create_mask(layer, GIMP_ADD_MASK_CHANNEL));
  return layer;
}

// Where gimp_image_scale puts an item: its edges scaled by the image's
// factors and rounded half away from zero.
struct Place {
  gint x, y, width, height;
};
Place scaled_place(GimpDrawable *drawable, double fx, double fy)
{
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(drawable, &x, &y);
  const gint w = gimp_drawable_get_width(drawable), h = gimp_drawable_get_height(drawable);
  const gint x0 = gint(std::lround(x * fx)), y0 = gint(std::lround(y * fy));
  return {x0, y0, gint(std::lround((x + w) * fx)) - x0, gint(std::lround((y + h) * fy)) - y0};
}

bool fits_a_strip(GimpDrawable *drawable, double strip)
{
  return double(gimp_drawable_get_width(drawable)) * gimp_drawable_get_height(drawable) <= strip;
}

// The steps that bring the `reduced_height` rows of `target` (the
// reduction of a drawable of `width` x `height` pixels) from the drawable
// that `source` holds once an earlier step has made it.
void add_strips(WorkSteps &steps, std::shared_ptr<GimpDrawable *> source, GimpDrawable *target, gint width,
                gint height, gint reduced_height, double strip)
{
  const gint rows = strip_rows(width, height, reduced_height, strip);
  for (gint r0 = 0; r0 < reduced_height; r0 += rows) {
    const gint r1 = std::min(reduced_height, r0 + rows);
    steps.then("reduced copy: strip", [source, target, r0, r1] { reduce_rows(*source, target, r0, r1); });
  }
  steps.then("reduced copy: strips shown", [target] {
    gimp_drawable_update(target, 0, 0, gimp_drawable_get_width(target), gimp_drawable_get_height(target));
  });
}

struct Lock {
  GimpItem *item;
  gboolean content, position;
};

// Every layer and channel of the tree under `items` (groups and the layers
// in them), and the layers that are not groups among them.
void walk(GimpItem **items, std::vector<GimpItem *> &all, std::vector<GimpLayer *> &leaves)
{
  for (GimpItem **item = items; item && *item; ++item) {
    all.push_back(*item);
    if (gimp_item_is_group(*item)) {
      GFreePtr<GimpItem *> children{gimp_item_get_children(*item)};
      walk(children.get(), all, leaves);
    } else if (GIMP_IS_LAYER(*item)) {
      leaves.push_back(GIMP_LAYER(*item));
    }
  }
}

}  // namespace

gint strip_rows(gint width, gint height, gint reduced_height, double strip)
{
  const double strips = std::ceil(double(width) * height / strip);
  return std::max(1, gint(std::ceil(reduced_height / strips)));
}

void reduce_rows(GimpDrawable *source, GimpDrawable *target, gint r0, gint r1)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(target));
  const gint sw = gimp_drawable_get_width(source), sh = gimp_drawable_get_height(source);
  const gint tw = gimp_drawable_get_width(target), th = gimp_drawable_get_height(target);
  const double fy = double(th) / sh;
  const gint top = std::max(0, int(std::floor((r0 - strip_margin) / fy)));
  const gint bottom = std::min(sh, int(std::ceil((r1 + strip_margin) / fy)));
  GimpLayer *strip = nullptr;
  if (GIMP_IS_LAYER(source)) {
    strip = bottom_copy(source, image);
    gimp_layer_resize(strip, sw, bottom - top, 0, -top);
  } else {
    strip = channel_strip(GIMP_CHANNEL(source), top, bottom);
  }
  // The target's own coordinates stand for the image's: the strip lands
  // where its rows lie in the target.
  GimpItem *item = gimp_item_transform_scale(GIMP_ITEM(strip), 0.0, top * fy, double(tw), bottom * fy);
  GimpDrawable *scaled = item && GIMP_IS_DRAWABLE(item) ? GIMP_DRAWABLE(item) : nullptr;
  if (scaled) {
    gint x = 0, y = 0;
    gimp_drawable_get_offsets(scaled, &x, &y);
    const GeglRectangle rows{-x, r0 - y, tw, r1 - r0};
    const GeglRectangle place{0, r0, tw, r1 - r0};
    const auto copy_rows = [&](GimpDrawable *from_drawable, GimpDrawable *to_drawable) {
      ObjectPtr<GeglBuffer> from{gimp_drawable_get_buffer(from_drawable)};
      ObjectPtr<GeglBuffer> to{gimp_drawable_get_buffer(to_drawable)};
      gegl_buffer_copy(from.get(), &rows, GEGL_ABYSS_NONE, to.get(), &place);
      gegl_buffer_flush(to.get());
    };
    GimpLayerMask *mask = GIMP_IS_LAYER(scaled) ? gimp_layer_get_mask(GIMP_LAYER(scaled)) : nullptr;
    if (GIMP_IS_CHANNEL(target)) {
      if (mask)
        copy_rows(GIMP_DRAWABLE(mask), target);
    } else {
      copy_rows(scaled, target);
      GimpLayerMask *target_mask = GIMP_IS_LAYER(target) ? gimp_layer_get_mask(GIMP_LAYER(target)) : nullptr;
      if (mask && target_mask)
        copy_rows(GIMP_DRAWABLE(mask), GIMP_DRAWABLE(target_mask));
    }
  }
  gimp_image_remove_layer(image, GIMP_LAYER(scaled ? GIMP_ITEM(scaled) : GIMP_ITEM(strip)));
}

ReducedCopy reduced_copy_begin(GimpImage *image, gint width, gint height, double strip)
{
  ReducedCopy copy{ScratchImage{gimp_image_duplicate(image)}, {}};
  GimpImage *dup = copy.image.get();
  gimp_image_undo_disable(dup);
  const gint full_width = gimp_image_get_width(dup), full_height = gimp_image_get_height(dup);
  if (width == full_width && height == full_height)
    return copy;
  WorkSteps &steps = copy.steps;

  std::vector<GimpItem *> all;
  std::vector<GimpLayer *> leaves;
  {
    GFreePtr<GimpItem *> layers{reinterpret_cast<GimpItem **>(gimp_image_get_layers(dup))};
    walk(layers.get(), all, leaves);
  }
  // A group's mask follows its children as GIMP scales them, which a step
  // at a time cannot repeat: such an image is scaled in one step.
  const bool group_mask = std::any_of(all.begin(), all.end(), [](GimpItem *item) {
    return gimp_item_is_group(item) && gimp_layer_get_mask(GIMP_LAYER(item));
  });
  if (group_mask) {
    steps.then("reduced copy: image scaled", [dup, width, height] { gimp_image_scale(dup, width, height); });
    return copy;
  }

  // Selecting a channel for a strip's mask unselects the layers.
  GFreePtr<GimpLayer *> selected{gimp_image_get_selected_layers(dup)};
  std::vector<GimpLayer *> selected_layers;
  for (GimpLayer **layer = selected.get(); layer && *layer; ++layer)
    selected_layers.push_back(*layer);
  GFreePtr<GimpChannel *> chosen{gimp_image_get_selected_channels(dup)};
  std::vector<const GimpChannel *> selected_channels;
  for (GimpChannel **channel = chosen.get(); channel && *channel; ++channel)
    selected_channels.push_back(*channel);
  selected_channels.push_back(nullptr);
  {
    GFreePtr<GimpChannel *> channels{gimp_image_get_channels(dup)};
    for (GimpChannel **channel = channels.get(); channel && *channel; ++channel)
      all.push_back(GIMP_ITEM(*channel));
  }
  // Locked items are scaled all the same, as gimp_image_scale scales them.
  std::vector<Lock> locks;
  for (GimpItem *item : all) {
    const Lock lock{item, gimp_item_get_lock_content(item), gimp_item_get_lock_position(item)};
    if (!lock.content && !lock.position)
      continue;
    locks.push_back(lock);
    if (lock.content)
      gimp_item_set_lock_content(item, FALSE);
    if (lock.position)
      gimp_item_set_lock_position(item, FALSE);
  }

  // The channels (the selection among them, saved as one) are scaled in
  // strips into channels of the reduced size while the canvas is whole,
  // then copied into their own once it is cut to the reduced size.  A
  // transform inside a selection would move only the selected pixels.
  GimpChannel *selection = nullptr;
  if (!gimp_selection_is_empty(dup)) {
    selection = gimp_selection_save(dup);
    gimp_selection_none(dup);
  }
  std::vector<std::pair<GimpDrawable *, GimpDrawable *>> reduced_channels;  // the channel, its reduction
  {
    GFreePtr<GimpChannel *> channels{gimp_image_get_channels(dup)};
    GeglColor *black = gegl_color_new("black");
    for (GimpChannel **channel = channels.get(); channel && *channel; ++channel) {
      GimpChannel *reduction = gimp_channel_new(dup, "reduced", width, height, 100.0, black);
      gimp_image_insert_channel(dup, reduction, nullptr, -1);
      reduced_channels.emplace_back(GIMP_DRAWABLE(*channel), GIMP_DRAWABLE(reduction));
    }
    g_object_unref(black);
  }
  for (auto [channel, reduction] : reduced_channels)
    add_strips(steps, std::make_shared<GimpDrawable *>(channel), reduction, full_width, full_height, height, strip);
  steps.then("reduced copy: canvas and channels", [dup, width, height, reduced_channels] {
    gimp_image_resize(dup, width, height, 0, 0);
    for (auto [channel, reduction] : reduced_channels) {
      ObjectPtr<GeglBuffer> from{gimp_drawable_get_buffer(reduction)};
      ObjectPtr<GeglBuffer> to{gimp_drawable_get_buffer(channel)};
      gegl_buffer_copy(from.get(), nullptr, GEGL_ABYSS_NONE, to.get(), nullptr);
      gegl_buffer_flush(to.get());
      gimp_image_remove_channel(dup, GIMP_CHANNEL(reduction));
    }
  });

  // The layers: one that fits a strip scaled as gimp_image_scale scales it,
  // a larger one (and its mask) cut to its reduced size and place and
  // filled strip by strip from a copy of it.
  const double fx = double(width) / full_width, fy = double(height) / full_height;
  for (GimpLayer *layer : leaves) {
    GimpDrawable *drawable = GIMP_DRAWABLE(layer);
    const Place place = scaled_place(drawable, fx, fy);
    if (place.width <= 0 || place.height <= 0) {
      // Scaled to nothing: gimp_image_scale drops it.
      steps.then("reduced copy: layer dropped", [dup, layer] { gimp_image_remove_layer(dup, layer); });
      continue;
    }
    if (fits_a_strip(drawable, strip)) {
      steps.then("reduced copy: layer scaled", [layer, place] {
        gimp_layer_scale(layer, place.width, place.height, FALSE);
        gimp_layer_set_offsets(layer, place.x, place.y);
      });
      continue;
    }
    const gint w = gimp_drawable_get_width(drawable), h = gimp_drawable_get_height(drawable);
    auto source = std::make_shared<GimpDrawable *>(nullptr);
    steps.then("reduced copy: large layer cut", [source, layer, dup, place] {
      *source = GIMP_DRAWABLE(bottom_copy(GIMP_DRAWABLE(layer), dup));
      gimp_layer_resize(layer, place.width, place.height, 0, 0);
      gimp_layer_set_offsets(layer, place.x, place.y);
    });
    add_strips(steps, source, drawable, w, h, place.height, strip);
    steps.then("reduced copy: large layer's copy removed", [source] { gimp_image_remove_layer(gimp_item_get_image(GIMP_ITEM(*source)), GIMP_LAYER(*source)); });
  }

  steps.then("reduced copy: selection, locks, selected items", [dup, selection, locks, selected_layers,
                                                                 selected_channels] {
    if (selection) {
      gimp_image_select_item(dup, GIMP_CHANNEL_OP_REPLACE, GIMP_ITEM(selection));
      gimp_image_remove_channel(dup, selection);
    }
    for (const Lock &lock : locks) {
      if (!gimp_item_is_valid(lock.item))
        continue;
      if (lock.content)
        gimp_item_set_lock_content(lock.item, TRUE);
      if (lock.position)
        gimp_item_set_lock_position(lock.item, TRUE);
    }
    std::vector<const GimpLayer *> layers;
    for (GimpLayer *layer : selected_layers)
      if (gimp_item_is_valid(GIMP_ITEM(layer)))
        layers.push_back(layer);
    layers.push_back(nullptr);
    if (selected_channels.size() > 1)
      gimp_image_set_selected_channels(dup, const_cast<const GimpChannel **>(selected_channels.data()));
    if (layers.size() > 1)
      gimp_image_set_selected_layers(dup, layers.data());
  });
  return copy;
}

}  // namespace plugin
