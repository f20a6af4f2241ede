#include "session.h"

#include "effects/engine.h"
#include "effects/fine_detail.h"
#include "effects/steps.h"
#include "full_size_view.h"
#include "plugin_support.h"
#include "reduced_copy.h"
#include "work_copy.h"

#include <gegl.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace session {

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
  replay::History history{replay::Stage{}};
  // The work copy of the drawable at the preview's size as the dialog
  // opened, which Reset starts from again, and its pixels per photo pixel.
  plugin::ScratchImage base;
  double scale = 1.0;
  // The same at the size thumbnails are made from.
  plugin::ScratchImage thumbnail_base;
  double thumbnail_scale = 1.0;
  // The photo's fine detail at the preview's size, being read for the
  // current effect.
  std::unique_ptr<effects::FineDetailReader> fine;
  // The reduced copies, made a step at a time (make_copies_step): the
  // display copy's steps, then the thumbnails' copy.
  plugin::WorkSteps copies;
  plugin::PreviewCopy display_copy;  // being made
};

namespace {

// The longer side of the copy thumbnails are made from: a thumbnail costs
// GIMP about the same from any copy this size or larger, and smaller ones
// lose the detail an 80-pixel thumbnail shows.
constexpr gint thumbnail_source_size = 320;

GimpLayer *effect_layer(const State &state)
{
  return plugin::first_selected_layer(state.preview.get());
}

// Whether the picture under the current effect is the photo as it is, at
// the preview's reduction: what the photo's fine detail describes.
bool on_the_photo_as_is(const State &state)
{
  const replay::History &history = state.history;
  return history.size() == 2 && history.front().effect == 0 && !sliders::any_moved(history.front().values) &&
         state.scale < 1.0 && gimp_image_get_base_type(state.image) == GIMP_RGB;
}

// The current effect's layer in `image` (the preview or the saved image)
// made again with `detail`, at the opacity the slider last set.
void remake_effect_layer(const State &state, GimpImage *image, const effects::FineDetail &detail)
{
  GimpLayer *layer = plugin::first_selected_layer(image);
  plugin::GFreePtr<GimpLayer *> layers{gimp_image_get_layers(image)};
  GimpLayer *below = nullptr;
  for (GimpLayer **l = layers.get(); l && *l && !below; ++l)
    if (*l == layer)
      below = l[1];
  if (!below)
    return;
  gimp_image_remove_layer(image, layer);
  GimpLayer *selection[] = {below, nullptr};
  gimp_image_set_selected_layers(image, const_cast<const GimpLayer **>(selection));
  effects::run_effect(image, state.current_effect, state.scale, &detail);
  gimp_layer_set_opacity(plugin::first_selected_layer(image), state.effect_opacity);
}

// A duplicate of `image` that nothing will undo.
plugin::ScratchImage duplicate(GimpImage *image)
{
  plugin::ScratchImage copy{gimp_image_duplicate(image)};
  gimp_image_undo_disable(copy.get());
  return copy;
}

// A work copy of `layer`, the drawable's counterpart in a reduced copy of
// the run image, and its pixels per photo pixel.  The drawable itself when
// it has no counterpart (not a layer).
std::pair<plugin::ScratchImage, double> reduced_work_copy(const State &state, GimpImage *copy, GimpLayer *layer)
{
  if (!layer)
    return {plugin::work_copy_new(state.drawable).image, 1.0};
  const double scale = double(gimp_image_get_width(copy)) / double(state.width);
  return {plugin::work_copy_new(GIMP_DRAWABLE(layer)).image, scale};
}

// The display copy is complete: the work copy at its size, which Reset
// starts from.
void finish_display_copy(State &state)
{
  plugin::PreviewCopy &copy = state.display_copy;
  std::tie(state.base, state.scale) = reduced_work_copy(state, copy.image.get(), copy.layer);
  state.display = std::move(copy.image);
  state.display_layer = copy.layer;
}

// The copy thumbnails start from, reduced from the display copy: the same
// layers, a sixth of a preview's pixels to scale.
void make_thumbnail_copy(State &state)
{
  if (!state.display_layer) {
    state.thumbnail_base = plugin::work_copy_new(state.drawable).image;
    state.thumbnail_scale = 1.0;
    return;
  }
  GimpImage *display = state.display.get();
  plugin::ScratchImage copy = duplicate(display);
  const auto [w, h] =
      plugin::reduced_size(gimp_image_get_width(display), gimp_image_get_height(display), thumbnail_source_size);
  if (w != gimp_image_get_width(display) || h != gimp_image_get_height(display))
    gimp_image_scale(copy.get(), w, h);
  std::tie(state.thumbnail_base, state.thumbnail_scale) =
      reduced_work_copy(state, copy.get(), plugin::counterpart(copy.get(), GIMP_DRAWABLE(state.display_layer)));
}

// The drawable's bounds in the canvas.
GeglRectangle bounds(GimpDrawable *drawable)
{
  gint x = 0, y = 0;
  gimp_drawable_get_offsets(drawable, &x, &y);
  return {x, y, gimp_drawable_get_width(drawable), gimp_drawable_get_height(drawable)};
}

// The drawable's pixels that lie in `crop` (a rectangle of the canvas) as a
// layer of `image`, an image of the crop's size, where they lie in it; a
// Normal layer at full opacity, visible, on top and selected, as
// plugin::work_copy_new copies the whole drawable.  nullptr where the
// drawable misses the crop.
GimpLayer *crop_layer(GimpImage *image, GimpDrawable *drawable, const GeglRectangle &crop)
{
  const GeglRectangle own = bounds(drawable);
  GeglRectangle part{};
  if (!gegl_rectangle_intersect(&part, &own, &crop))
    return nullptr;
  // The pixels travel through this process: a copy of the drawable in
  // GIMP, to be cut, would copy all of a large photo.
  plugin::GFreePtr<gchar> name{gimp_item_get_name(GIMP_ITEM(drawable))};
  GimpLayer *layer = gimp_layer_new(image, name.get(), part.width, part.height, gimp_drawable_type(drawable), 100.0,
                                    GIMP_LAYER_MODE_NORMAL);
  gimp_image_insert_layer(image, layer, nullptr, 0);
  gimp_layer_set_offsets(layer, part.x - crop.x, part.y - crop.y);
  {
    plugin::ObjectPtr<GeglBuffer> source{gimp_drawable_get_buffer(drawable)};
    plugin::ObjectPtr<GeglBuffer> target{gimp_drawable_get_buffer(GIMP_DRAWABLE(layer))};
    const GeglRectangle from{part.x - own.x, part.y - own.y, part.width, part.height};
    const GeglRectangle to{0, 0, part.width, part.height};
    gegl_buffer_copy(source.get(), &from, GEGL_ABYSS_NONE, target.get(), &to);
    gegl_buffer_flush(target.get());
  }
  const GimpLayer *selected[] = {layer, nullptr};
  gimp_image_set_selected_layers(image, selected);
  return layer;
}

// A scratch image of the crop's size with the base type, precision and
// colour profile of the drawable's image; no undo.
plugin::ScratchImage crop_image(GimpDrawable *drawable, const GeglRectangle &crop)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  plugin::ScratchImage scratch{gimp_image_new_with_precision(crop.width, crop.height, gimp_image_get_base_type(image),
                                                             gimp_image_get_precision(image))};
  gimp_image_undo_disable(scratch.get());
  if (plugin::ObjectPtr<GimpColorProfile> profile{gimp_image_get_color_profile(image)})
    gimp_image_set_color_profile(scratch.get(), profile.get());
  return scratch;
}

// The selection of `from` over `crop` made the selection of `image`, an
// image of the crop's size; false when none of it lies there.  Its values
// are copied as they are into a selection that GIMP made: a channel of
// another kind, selected, would convert them.
bool select_crop(GimpImage *image, GimpImage *from, const GeglRectangle &crop)
{
  gboolean any = FALSE;
  gint x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  gimp_selection_bounds(from, &any, &x1, &y1, &x2, &y2);
  const GeglRectangle bounds{x1, y1, x2 - x1, y2 - y1};
  GeglRectangle meet{};
  if (!any || !gegl_rectangle_intersect(&meet, &bounds, &crop))
    return false;
  gimp_image_select_rectangle(image, GIMP_CHANNEL_OP_REPLACE, 0, 0, crop.width, crop.height);
  GimpDrawable *selection = GIMP_DRAWABLE(gimp_image_get_selection(image));
  {
    plugin::ObjectPtr<GeglBuffer> source{gimp_drawable_get_buffer(GIMP_DRAWABLE(gimp_image_get_selection(from)))};
    plugin::ObjectPtr<GeglBuffer> target{gimp_drawable_get_buffer(selection)};
    const GeglRectangle all{0, 0, crop.width, crop.height};
    gegl_buffer_copy(source.get(), &crop, GEGL_ABYSS_NONE, target.get(), &all);
    gegl_buffer_flush(target.get());
  }
  gimp_drawable_update(selection, 0, 0, crop.width, crop.height);
  return true;
}

// `area` moved from the canvas into the drawable's own coordinates.
GeglRectangle in_drawable(GimpDrawable *drawable, const GeglRectangle &area)
{
  const GeglRectangle own = bounds(drawable);
  return {area.x - own.x, area.y - own.y, area.width, area.height};
}

}  // namespace

Run::Run(GimpImage *image, GimpDrawable *drawable) : state_{std::make_unique<State>()}
{
  state_->image = image;
  state_->drawable = drawable ? drawable : GIMP_DRAWABLE(plugin::first_selected_layer(image));
  state_->width = gimp_image_get_width(image);
  state_->height = gimp_image_get_height(image);
  State &state = *state_;
  plugin::queue_preview_copy(state.copies, state.drawable, state.display_copy);
  state.copies.then("display copy finished", [&state] { finish_display_copy(state); });
  state.copies.then("thumbnails' copy", [&state] { make_thumbnail_copy(state); });
}

Run::~Run() = default;

void Run::ensure_copies()
{
  state_->copies.finish();
  if (!state_->preview)
    restart_from_run_image();
}

bool Run::make_copies_step()
{
  return state_->copies.step();
}

GimpImage *Run::image() const
{
  return state_->image;
}

gint Run::width() const
{
  return state_->width;
}

gint Run::height() const
{
  return state_->height;
}

PrettleValues &Run::pvals()
{
  return state_->values;
}

GimpImage *Run::preview_image()
{
  ensure_copies();
  return state_->preview.get();
}

GimpDrawable *Run::drawable() const
{
  return state_->drawable;
}

GimpImage *Run::display_image()
{
  ensure_copies();
  return state_->display.get();
}

GimpLayer *Run::display_layer()
{
  ensure_copies();
  return state_->display_layer;
}

void Run::refresh_display_image()
{
  ensure_copies();
  State &state = *state_;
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

GimpImage *Run::saved_image() const
{
  return state_->saved.get();
}

gint32 Run::current_effect() const
{
  return state_->current_effect;
}

void Run::restart_from_run_image()
{
  drop_saved_image();
  State &state = *state_;
  state.copies.finish();
  state.preview = duplicate(state.base.get());
  state.fine.reset();
  state.current_effect = 0;
  state.history = {replay::Stage{}};
}

double Run::preview_scale()
{
  ensure_copies();
  return state_->scale;
}

const replay::History &Run::history() const
{
  return state_->history;
}

void Run::record_values(const PrettleValues &values)
{
  state_->history.back().values = values;
}

plugin::ScratchImage Run::thumbnail_source()
{
  return thumbnail_source(state_->history);
}

plugin::ScratchImage Run::thumbnail_source(const replay::History &history)
{
  // The session's steps stand on the preview's copies.
  ensure_copies();
  plugin::ScratchImage source = duplicate(state_->thumbnail_base.get());
  replay::apply(source.get(), history, state_->thumbnail_scale);
  return source;
}

double Run::thumbnail_scale()
{
  ensure_copies();
  return state_->thumbnail_scale;
}

GimpImage *Run::restart_from_saved_image()
{
  ensure_copies();
  State &state = *state_;
  if (!state.saved)
    state.saved = duplicate(state.preview.get());
  state.preview = duplicate(state.saved.get());
  // The copy's effect layer has the opacity it had when the saved image
  // was taken; the Effect Opacity slider may have moved since.
  if (state.current_effect != 0)
    gimp_layer_set_opacity(effect_layer(state), state.effect_opacity);
  return state.preview.get();
}

void Run::drop_saved_image()
{
  state_->saved.reset();
}

void Run::choose_effect(gint32 effect)
{
  ensure_copies();
  drop_saved_image();
  commit_effect();
  State &state = *state_;
  // The stage commit_effect opened for passes on the merged picture is
  // still empty: the new effect takes its place.
  if (state.history.size() > 1 && state.history.back().effect == 0 &&
      !sliders::any_moved(state.history.back().values))
    state.history.pop_back();
  state.history.push_back({effect, 100.0, {}});
  effects::run_effect(state.preview.get(), effect, state.scale);
  state.current_effect = effect;
  // The copy keeps the opacity of the layer it was made from; the slider
  // says 100.
  state.effect_opacity = 100.0;
  gimp_layer_set_opacity(effect_layer(state), state.effect_opacity);
  if (effects::uses_fine_detail(effect) && on_the_photo_as_is(state)) {
    GimpDrawable *layer = GIMP_DRAWABLE(effect_layer(state));
    state.fine = std::make_unique<effects::FineDetailReader>(effects::fine_detail_reader(
        state.drawable, gimp_drawable_get_width(layer), gimp_drawable_get_height(layer)));
  }
}

bool Run::fine_detail_pending() const
{
  return bool(state_->fine);
}

bool Run::fine_detail_step()
{
  State &state = *state_;
  if (!state.fine)
    return true;
  if (!effects::read_all(*state.fine)) {
    effects::read_band(*state.fine, effects::fine_detail_band);
    return false;
  }
  const std::unique_ptr<effects::FineDetailReader> fine = std::move(state.fine);
  remake_effect_layer(state, state.saved ? state.saved.get() : state.preview.get(), fine->detail);
  return true;
}

void Run::drop_fine_detail()
{
  state_->fine.reset();
}

bool Run::set_effect_opacity(gdouble opacity)
{
  State &state = *state_;
  if (state.current_effect == 0)
    return false;
  state.effect_opacity = opacity;
  state.history.back().opacity = opacity;
  gimp_layer_set_opacity(effect_layer(state), opacity);
  return true;
}

void Run::commit_effect()
{
  State &state = *state_;
  if (state.current_effect == 0)
    return;
  replay::merge_stage(state.preview.get(), effect_layer(state), state.scale);
  state.current_effect = 0;
  state.fine.reset();
  state.history.push_back({});
  drop_saved_image();
}

void Run::cancel_effect()
{
  State &state = *state_;
  if (state.current_effect == 0)
    return;
  gimp_image_remove_layer(state.preview.get(), effect_layer(state));
  state.history.back() = {};
  state.current_effect = 0;
  state.fine.reset();
  drop_saved_image();
}

plugin::ObjectPtr<GdkPixbuf> Run::photo_area(const GeglRectangle &area)
{
  const State &state = *state_;
  const GeglRectangle canvas{0, 0, state.width, state.height};
  GeglRectangle part{};
  if (!gegl_rectangle_intersect(&part, &area, &canvas) || !gegl_rectangle_equal(&part, &area))
    return nullptr;
  return ui::area_pixbuf(state.drawable, in_drawable(state.drawable, area));
}

plugin::ObjectPtr<GdkPixbuf> Run::render_area(const GeglRectangle &area)
{
  return render_area(area, state_->history);
}

plugin::ObjectPtr<GdkPixbuf> Run::render_area(const GeglRectangle &area, const replay::History &history)
{
  State &state = *state_;
  const GeglRectangle canvas{0, 0, state.width, state.height};
  GeglRectangle part{};
  if (!gegl_rectangle_intersect(&part, &area, &canvas) || !gegl_rectangle_equal(&part, &area))
    return nullptr;
  // OK changes nothing where the selection misses the drawable.
  if (plugin::selection_misses(state.drawable))
    return photo_area(area);
  // The crop: the area with the margin the history reads around it, within
  // the canvas; along the canvas's edge the edge is the photo's own.
  const gint margin = replay::reach(history);
  GeglRectangle crop{area.x - margin, area.y - margin, area.width + 2 * margin, area.height + 2 * margin};
  gegl_rectangle_intersect(&crop, &crop, &canvas);
  plugin::ScratchImage image = crop_image(state.drawable, crop);
  if (!crop_layer(image.get(), state.drawable, crop))
    return photo_area(area);
  effects::Window window{crop.x, crop.y, state.width, state.height, bounds(state.drawable)};
  replay::apply(image.get(), history, window, area);
  // The replay may have cut the crop down.
  crop = {window.x, window.y, gimp_image_get_width(image.get()), gimp_image_get_height(image.get())};
  GimpLayer *result = plugin::first_selected_layer(image.get());
  if (!result)
    return nullptr;
  // The photo's pixels once more, for the write that OK makes.  Through a
  // selection the write happens in a fresh image: the replay may leave the
  // crop's image with a selection of another format than the run image's,
  // and its values would not mix the same.
  GimpImage *run_image = state.image;
  const bool through_selection = !gimp_selection_is_empty(run_image);
  plugin::ScratchImage mix;
  if (through_selection) {
    mix = crop_image(state.drawable, crop);
    GimpDrawable *from = GIMP_DRAWABLE(result);
    gint x = 0, y = 0;
    gimp_drawable_get_offsets(from, &x, &y);
    const gint w = gimp_drawable_get_width(from), h = gimp_drawable_get_height(from);
    GimpLayer *picture =
        gimp_layer_new(mix.get(), "picture", w, h, gimp_drawable_type(from), 100.0, GIMP_LAYER_MODE_NORMAL);
    gimp_image_insert_layer(mix.get(), picture, nullptr, 0);
    gimp_layer_set_offsets(picture, x, y);
    {
      plugin::ObjectPtr<GeglBuffer> source{gimp_drawable_get_buffer(from)};
      plugin::ObjectPtr<GeglBuffer> target{gimp_drawable_get_buffer(GIMP_DRAWABLE(picture))};
      gegl_buffer_copy(source.get(), nullptr, GEGL_ABYSS_NONE, target.get(), nullptr);
      gegl_buffer_flush(target.get());
    }
    result = picture;
  }
  GimpLayer *photo = crop_layer(mix ? mix.get() : image.get(), state.drawable, crop);
  if (!photo)
    return nullptr;
  if (!through_selection || select_crop(mix.get(), run_image, crop)) {
    if (!plugin::write_back(GIMP_DRAWABLE(result), GIMP_DRAWABLE(photo)))
      return nullptr;
  }
  const GeglRectangle in_crop{area.x - crop.x, area.y - crop.y, area.width, area.height};
  return ui::area_pixbuf(GIMP_DRAWABLE(photo), in_drawable(GIMP_DRAWABLE(photo), in_crop));
}

bool Run::write_result()
{
  commit_effect();
  return write_history(state_->history);
}

bool Run::write_history(const replay::History &history)
{
  // The session once more, at full size, on a fresh copy of the drawable.
  // One bar from the copy to the write: the stages share all of it but
  // the ends.
  State &state = *state_;
  plugin::Progress progress{_("Prettle")};
  plugin::WorkCopy work = plugin::work_copy_new(state.drawable);
  replay::apply(work.image.get(), history, 1.0, &progress, 0.05, 0.95);
  GimpLayer *result = plugin::first_selected_layer(work.image.get());
  progress.step(_("Prettle"), 0.95);
  return result && plugin::write_back(GIMP_DRAWABLE(result), state.drawable);
}

}  // namespace session
