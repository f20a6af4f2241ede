#include "replay.h"

#include "catalogue.h"
#include "effects/engine.h"
#include "effects/recipes.h"
#include "effects/steps.h"

#include <gegl.h>
#include "plugin_support.h"

namespace replay {

void adjust_layer(GimpDrawable *layer, const PrettleValues &pvals, double scale)
{
  if (pvals.brightness != 0 || pvals.contrast != 0) {
    const Levels levels = levels_for(pvals.brightness, pvals.contrast);
    effects::levels(layer, levels.low_input / 255.0, levels.high_input / 255.0, 1.0, levels.low_output / 255.0,
                    levels.high_output / 255.0);
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  if (pvals.saturation != 0 || pvals.hue != 0)
    gimp_drawable_hue_saturation(layer, GIMP_HUE_RANGE_ALL, pvals.hue, 0.0, pvals.saturation, 0.0);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (pvals.definition > 0) {
    if (scale == 1.0)
      gimp_drawable_merge_new_filter(layer, "gegl:unsharp-mask", nullptr, GIMP_LAYER_MODE_REPLACE, 1.0, "scale",
                                     pvals.definition / 50.0, nullptr);
    else  // GEGL's default radius, in pixels of the photo
      gimp_drawable_merge_new_filter(layer, "gegl:unsharp-mask", nullptr, GIMP_LAYER_MODE_REPLACE, 1.0, "scale",
                                     pvals.definition / 50.0, "std-dev", effects::unsharp_std_dev * scale, nullptr);
  }
  if (pvals.cyan_red != 0 || pvals.magenta_green != 0 || pvals.yellow_blue != 0)
    for (GimpTransferMode range : {GIMP_TRANSFER_SHADOWS, GIMP_TRANSFER_MIDTONES, GIMP_TRANSFER_HIGHLIGHTS}) {
      G_GNUC_BEGIN_IGNORE_DEPRECATIONS
      gimp_drawable_color_balance(layer, range, TRUE, pvals.cyan_red, pvals.magenta_green, pvals.yellow_blue);
      G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

namespace {

// The layer right below `layer` in the image's stack; nullptr for none.
GimpLayer *layer_below(GimpImage *image, GimpLayer *layer)
{
  const plugin::GFreePtr<GimpLayer *> layers{gimp_image_get_layers(image)};
  for (GimpLayer **entry = layers.get(); entry && *entry; ++entry)
    if (*entry == layer)
      return entry[1];
  return nullptr;
}

bool covers_exactly(GimpLayer *layer, GimpLayer *below)
{
  GimpDrawable *top = GIMP_DRAWABLE(layer), *bottom = GIMP_DRAWABLE(below);
  gint x = 0, y = 0, below_x = 0, below_y = 0;
  gimp_drawable_get_offsets(top, &x, &y);
  gimp_drawable_get_offsets(bottom, &below_x, &below_y);
  return gimp_layer_get_mode(layer) == GIMP_LAYER_MODE_NORMAL && gimp_layer_get_opacity(layer) == 100.0 &&
         gimp_item_get_visible(GIMP_ITEM(layer)) && !gimp_layer_get_mask(layer) && !gimp_drawable_has_alpha(top) &&
         x == below_x && y == below_y && gimp_drawable_get_width(top) == gimp_drawable_get_width(bottom) &&
         gimp_drawable_get_height(top) == gimp_drawable_get_height(bottom) &&
         gimp_drawable_type(top) == gimp_drawable_type(bottom);
}

}  // namespace

GimpLayer *merge_stage(GimpImage *image, GimpLayer *layer, double scale)
{
  GimpLayer *merged = nullptr;
  GimpLayer *below = layer_below(image, layer);
  if (below && covers_exactly(layer, below)) {
    gimp_image_remove_layer(image, below);
    merged = layer;
  } else {
    merged = gimp_image_merge_down(image, layer, GIMP_EXPAND_AS_NECESSARY);
  }
  if (!merged)
    return nullptr;
  const GimpLayer *selection[] = {merged, nullptr};
  gimp_image_set_selected_layers(image, selection);
  // The next stage's curves on the merge's alpha would cost GIMP a table of
  // 256 MB (plugin_support.h).  Only on a reduced copy: the check goes over
  // every pixel, long on a full-size photo.
  if (scale < 1.0)
    plugin::drop_opaque_alpha(merged);
  return merged;
}

std::string stage_text(const Stage &stage, std::size_t number, std::size_t count)
{
  const std::string name = stage.effect != 0 && catalogue::label(stage.effect)
                               ? catalogue::one_line(_(catalogue::label(stage.effect)))
                               : _("Adjustments");
  if (count == 1)
    return name;
  // TRANSLATORS: the progress bar while OK applies a look: an effect's
  // name (or "Adjustments"), then its place among the look's stages.
  const plugin::GFreePtr<gchar> text{g_strdup_printf(_("%s, %d of %d"), name.c_str(), int(number), int(count))};
  return text.get();
}

namespace {

gint stage_reach(const Stage &stage)
{
  return effects::reach(stage.effect) + (sliders::any_moved(stage.values) && stage.values.definition > 0
                                             ? effects::blur_reach(effects::unsharp_std_dev)
                                             : 0);
}

// Cuts the crop that `window` places down to `keep` grown by `margin`,
// within the canvas.
void shrink(GimpImage *image, effects::Window &window, const GeglRectangle &keep, gint margin)
{
  const GeglRectangle canvas{0, 0, window.width, window.height};
  const GeglRectangle crop{window.x, window.y, gimp_image_get_width(image), gimp_image_get_height(image)};
  GeglRectangle wanted{keep.x - margin, keep.y - margin, keep.width + 2 * margin, keep.height + 2 * margin};
  gegl_rectangle_intersect(&wanted, &wanted, &canvas);
  gegl_rectangle_intersect(&wanted, &wanted, &crop);
  if (wanted.width <= 0 || wanted.height <= 0 || gegl_rectangle_equal(&wanted, &crop))
    return;
  gimp_image_crop(image, wanted.width, wanted.height, wanted.x - crop.x, wanted.y - crop.y);
  window.x = wanted.x;
  window.y = wanted.y;
}

void apply_stages(GimpImage *image, const History &history, double scale, plugin::Progress *progress, double from,
                  double to, effects::Window *window, const GeglRectangle *keep = nullptr)
{
  // The photo's own stage counts only when it moves a slider.
  const bool photo_adjusted = !history.empty() && sliders::any_moved(history.front().values);
  const std::size_t count = history.size() - (history.empty() || photo_adjusted ? 0 : 1);
  std::size_t number = 0;
  auto at = [&](double part) { return from + (to - from) * (double(number) - 1.0 + part) / double(count); };
  gint remaining = window ? reach(history) : 0;
  for (const Stage &stage : history) {
    if (window && keep)
      shrink(image, *window, *keep, remaining);
    remaining -= window ? stage_reach(stage) : 0;
    const bool counted = stage.effect != 0 || sliders::any_moved(stage.values) || &stage != &history.front();
    std::string text;
    if (progress && counted) {
      ++number;
      text = stage_text(stage, number, count);
      progress->step(text.c_str(), at(0.0));
    }
    const GeglRectangle below = window ? window->layer : GeglRectangle{};
    if (stage.effect != 0) {
      if (window)
        effects::run_effect(image, stage.effect, *window);
      else
        effects::run_effect(image, stage.effect, scale);
      if (progress)
        progress->step(text.c_str(), at(0.5));
    }
    GimpLayer *layer = plugin::first_selected_layer(image);
    if (layer && sliders::any_moved(stage.values))
      adjust_layer(GIMP_DRAWABLE(layer), stage.values, scale);
    if (layer && stage.effect != 0) {
      gimp_layer_set_opacity(layer, stage.opacity);
      merge_stage(image, layer, scale);
      // The merge expands to both layers (or is the effect layer, of the
      // same bounds).
      if (window)
        gegl_rectangle_bounding_box(&window->layer, &below, &window->layer);
    }
    if (progress && counted)
      progress->step(text.c_str(), at(1.0));
  }
}

}  // namespace

void apply(GimpImage *image, const History &history, double scale, plugin::Progress *progress, double from,
           double to)
{
  apply_stages(image, history, scale, progress, from, to, nullptr);
}

void apply(GimpImage *image, const History &history, effects::Window &window, const GeglRectangle &keep)
{
  apply_stages(image, history, 1.0, nullptr, 0.0, 1.0, &window, &keep);
}

gint reach(const History &history)
{
  // Each stage reads the pixels the stages before it made.
  gint sum = 0;
  for (const Stage &stage : history)
    sum += stage_reach(stage);
  return sum;
}

}  // namespace replay
