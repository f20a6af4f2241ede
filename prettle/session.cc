#include "session.h"

#include "effects/engine.h"
#include "plugin_support.h"
#include "work_copy.h"

#include <vector>

namespace session {

namespace {

struct State {
  GimpImage *image = nullptr;
  GimpDrawable *drawable = nullptr;
  gint width = 0;
  gint height = 0;
  PrettleValues values;
  plugin::ScratchImage preview;
  plugin::ScratchImage saved;
  plugin::ScratchImage display;
  GimpLayer *display_layer = nullptr;
  gint32 current_effect = 0;
  // What the Effect Opacity slider last set on the current effect layer.
  gdouble effect_opacity = 100.0;
};

State state;

GimpLayer *effect_layer()
{
  return plugin::first_selected_layer(state.preview.get());
}

// The layer at the same place in the layer tree of `copy` as `layer` in its
// own image: the duplicate's layers are in the same order (it gives them
// tattoos of its own).
GimpLayer *same_layer_in(GimpImage *copy, GimpLayer *layer)
{
  std::vector<gint> path;
  for (GimpItem *item = GIMP_ITEM(layer); item; item = gimp_item_get_parent(item))
    path.push_back(gimp_image_get_item_position(gimp_item_get_image(item), item));
  plugin::GFreePtr<GimpLayer *> top{gimp_image_get_layers(copy)};
  GimpItem *found = nullptr;
  GimpLayer **level = top.get();
  plugin::GFreePtr<GimpItem *> children;
  for (auto step = path.rbegin(); step != path.rend(); ++step) {
    found = nullptr;
    for (gint n = 0; level && level[n]; ++n)
      if (n == *step)
        found = GIMP_ITEM(level[n]);
    if (!found)
      return nullptr;
    if (step + 1 != path.rend()) {
      children.reset(gimp_item_get_children(found));
      level = reinterpret_cast<GimpLayer **>(children.get());
    }
  }
  return found && GIMP_IS_LAYER(found) ? GIMP_LAYER(found) : nullptr;
}

void make_display_image()
{
  state.display.reset(gimp_image_duplicate(state.image));
  gimp_image_undo_disable(state.display.get());
  state.display_layer =
      GIMP_IS_LAYER(state.drawable) ? same_layer_in(state.display.get(), GIMP_LAYER(state.drawable)) : nullptr;
}

}  // namespace

Run::Run(GimpImage *image, GimpDrawable *drawable)
{
  state.image = image;
  state.drawable = drawable ? drawable : GIMP_DRAWABLE(plugin::first_selected_layer(image));
  state.width = gimp_image_get_width(image);
  state.height = gimp_image_get_height(image);
}

Run::~Run()
{
  state = State{};
}

GimpImage *image()
{
  return state.image;
}

gint width()
{
  return state.width;
}

gint height()
{
  return state.height;
}

PrettleValues &pvals()
{
  return state.values;
}

GimpImage *preview_image()
{
  return state.preview.get();
}

GimpDrawable *drawable()
{
  return state.drawable;
}

GimpImage *display_image()
{
  return state.display.get();
}

GimpLayer *display_layer()
{
  return state.display_layer;
}

void refresh_display_image()
{
  if (!state.preview)
    return;
  if (!state.display)
    make_display_image();
  if (!state.display_layer)
    return;
  // The work image's picture: its layer with the effect layer at its
  // opacity composited over it, as the commit on OK merges them.
  GimpImage *display = state.display.get();
  GimpLayer *picture = gimp_layer_new_from_visible(state.preview.get(), display, "picture");
  gimp_image_insert_layer(display, picture, nullptr, 0);
  plugin::write_back(GIMP_DRAWABLE(picture), GIMP_DRAWABLE(state.display_layer));
  gimp_image_remove_layer(display, picture);
}

GimpImage *saved_image()
{
  return state.saved.get();
}

gint32 current_effect()
{
  return state.current_effect;
}

void restart_from_run_image()
{
  drop_saved_image();
  state.preview = plugin::work_copy_new(state.drawable).image;
}

GimpImage *restart_from_saved_image()
{
  if (!state.saved)
    state.saved.reset(gimp_image_duplicate(state.preview.get()));
  state.preview.reset(gimp_image_duplicate(state.saved.get()));
  // The copy's effect layer has the opacity it had when the saved image
  // was taken; the Effect Opacity slider may have moved since.
  if (state.current_effect != 0)
    gimp_layer_set_opacity(effect_layer(), state.effect_opacity);
  return state.preview.get();
}

void drop_saved_image()
{
  state.saved.reset();
}

void choose_effect(gint32 effect)
{
  drop_saved_image();
  commit_effect();
  effects::run_effect(state.preview.get(), effect);
  state.current_effect = effect;
  // The copy keeps the opacity of the layer it was made from; the slider
  // says 100.
  state.effect_opacity = 100.0;
  gimp_layer_set_opacity(effect_layer(), state.effect_opacity);
}

bool set_effect_opacity(gdouble opacity)
{
  if (state.current_effect == 0)
    return false;
  state.effect_opacity = opacity;
  gimp_layer_set_opacity(effect_layer(), opacity);
  return true;
}

void commit_effect()
{
  if (state.current_effect == 0)
    return;
  GimpImage *preview = state.preview.get();
  if (GimpLayer *merged = gimp_image_merge_down(preview, effect_layer(), GIMP_EXPAND_AS_NECESSARY)) {
    GimpLayer *selection[] = {merged, nullptr};
    gimp_image_set_selected_layers(preview, const_cast<const GimpLayer **>(selection));
  }
  state.current_effect = 0;
  drop_saved_image();
}

void cancel_effect()
{
  if (state.current_effect == 0)
    return;
  gimp_image_remove_layer(state.preview.get(), effect_layer());
  state.current_effect = 0;
  drop_saved_image();
}

bool write_result()
{
  commit_effect();
  GimpLayer *result = plugin::first_selected_layer(state.preview.get());
  return result && plugin::write_back(GIMP_DRAWABLE(result), state.drawable);
}

}  // namespace session
