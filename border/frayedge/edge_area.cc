#include "edge_area.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "edge_compose.h"
#include "layer_pixels.h"
#include "ripped_edge.h"

namespace edge_area {

namespace {

// The mask over the image's canvas as mask_of gives it, kept in tiles as
// regions ask for it: a pan step makes only the tiles it uncovers.  The
// tiles used longest ago go beyond kept_bytes (a whole 24-megapixel canvas
// in 8 bits, a third of it in float).
class MaskTiles {
 public:
  MaskTiles(std::unique_ptr<edge_compose::LocalStretch> stretch, const edge_compose::Formats &f, gint W, gint H)
      : stretch_{std::move(stretch)}, f_{f}, W_{W}, H_{H}, bpp_{std::size_t(babl_format_get_bytes_per_pixel(f.mask))}
  {
  }

  // The mask over `r`, within the canvas.
  std::vector<guint8> mask(const layer_pixels::Rect &r) const
  {
    ++clock_;
    const gint tx0 = r.x / tile, tx1 = (r.x + r.w - 1) / tile, ty0 = r.y / tile, ty1 = (r.y + r.h - 1) / tile;
    for (gint ty = ty0; ty <= ty1; ++ty)
      for (gint tx = tx0; tx <= tx1;) {
        if (find(tx, ty)) {
          ++tx;
          continue;
        }
        // The tiles missing from here on along the row, made at once.
        gint end = tx + 1;
        while (end <= tx1 && !find(end, ty))
          ++end;
        const gint x0 = tx * tile, y0 = ty * tile;
        const layer_pixels::Rect run{x0, y0, std::min(W_, end * tile) - x0, std::min(H_, y0 + tile) - y0};
        const std::vector<guint8> made = edge_compose::mask_of(stretch_->stretched(), run, f_);
        for (gint k = tx; k < end; ++k) {
          const gint kx = k * tile, kw = std::min(W_, kx + tile) - kx;
          Tile t{std::vector<guint8>(bpp_ * std::size_t(kw) * run.h), kw, clock_};
          for (gint y = 0; y < run.h; ++y)
            std::copy_n(made.data() + bpp_ * (std::size_t(y) * run.w + (kx - x0)), bpp_ * kw,
                        t.pixels.data() + bpp_ * std::size_t(y) * kw);
          bytes_ += t.pixels.size();
          tiles_.emplace(std::pair{k, ty}, std::move(t));
        }
        tx = end;
      }
    std::vector<guint8> out(bpp_ * std::size_t(r.w) * r.h);
    for (gint ty = ty0; ty <= ty1; ++ty)
      for (gint tx = tx0; tx <= tx1; ++tx) {
        const Tile &t = *find(tx, ty);
        const gint x0 = std::max(r.x, tx * tile), x1 = std::min(r.x + r.w, tx * tile + t.w);
        const gint y0 = std::max(r.y, ty * tile), y1 = std::min(r.y + r.h, (ty + 1) * tile);
        for (gint y = y0; y < y1; ++y)
          std::copy_n(t.pixels.data() + bpp_ * (std::size_t(y - ty * tile) * t.w + (x0 - tx * tile)),
                      bpp_ * std::size_t(x1 - x0), out.data() + bpp_ * (std::size_t(y - r.y) * r.w + (x0 - r.x)));
      }
    drop_old();
    return out;
  }

  const Babl *texture_format() const { return stretch_->stretched().format; }

 private:
  static constexpr gint tile = 128;
  static constexpr std::size_t kept_bytes = std::size_t(32) << 20;

  struct Tile {
    std::vector<guint8> pixels;
    gint w;
    std::uint64_t used;
  };

  const Tile *find(gint tx, gint ty) const
  {
    const auto found = tiles_.find({tx, ty});
    if (found == tiles_.end())
      return nullptr;
    found->second.used = clock_;
    return &found->second;
  }

  // The tiles used longest ago, never those of the region just made.
  void drop_old() const
  {
    while (bytes_ > kept_bytes) {
      auto oldest = std::min_element(tiles_.begin(), tiles_.end(),
                                     [](const auto &a, const auto &b) { return a.second.used < b.second.used; });
      if (oldest == tiles_.end() || oldest->second.used == clock_)
        return;
      bytes_ -= oldest->second.pixels.size();
      tiles_.erase(oldest);
    }
  }

  std::unique_ptr<const edge_compose::LocalStretch> stretch_;
  edge_compose::Formats f_;
  gint W_, H_;
  std::size_t bpp_;
  mutable std::map<std::pair<gint, gint>, Tile> tiles_;
  mutable std::uint64_t clock_ = 0;
  mutable std::size_t bytes_ = 0;
};

}  // namespace

struct Edge {
  std::shared_ptr<const MaskTiles> mask;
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

std::shared_ptr<const Edge> edge_of(GimpDrawable *drawable, std::shared_ptr<const MaskTiles> mask,
                                    const FrayedgeValues &values)
{
  if (!mask)
    return nullptr;
  const edge_compose::Formats f = edge_compose::formats_of(drawable, mask->texture_format());
  return std::make_shared<const Edge>(
      Edge{std::move(mask), f, edge_compose::colour_of(values, f), values.opacity <= 0.0});
}

std::shared_ptr<const MaskTiles> mask_tiles_new(GimpDrawable *drawable, GdkPixbuf *pixbuf)
{
  std::unique_ptr<edge_compose::LocalStretch> stretch = edge_compose::local_stretch_new(drawable, pixbuf);
  if (!stretch)
    return nullptr;
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  const edge_compose::Formats f = edge_compose::formats_of(drawable, stretch->stretched().format);
  return std::make_shared<const MaskTiles>(std::move(stretch), f, gimp_image_get_width(image),
                                           gimp_image_get_height(image));
}

// `composed` (the pixels of `written`, in the drawable's format) merged
// over `original` through the image's selection there, as GIMP merges OK's
// shadow buffer: in a scratch image of the region's size with a layer of
// the drawable's type holding `original` and the selection's part as its
// selection, value for value.  The image is deleted on return; nullopt when
// GIMP refused.
std::optional<std::vector<guint8>> through_selection(GimpDrawable *drawable, const GeglRectangle &written,
                                                     const std::vector<guint8> &original,
                                                     const std::vector<guint8> &composed)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(drawable));
  const gint w = written.width, h = written.height;
  GimpDrawable *selection = GIMP_DRAWABLE(gimp_image_get_selection(image));
  const Babl *mask_format = gimp_drawable_get_format(selection);
  const std::vector<guint8> selected = layer_pixels::read(selection, {written.x, written.y, w, h}, mask_format);
  // Nothing selected here: OK leaves these pixels (and an empty selection
  // in the scratch image would stand for all of it).
  if (std::all_of(selected.begin(), selected.end(), [](guint8 v) { return v == 0; }))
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
  GimpDrawable *scratch_selection = GIMP_DRAWABLE(gimp_image_get_selection(scratch.get()));
  const GeglRectangle local{0, 0, w, h};
  {
    plugin::ObjectPtr<GeglBuffer> mask{gimp_drawable_get_buffer(scratch_selection)};
    plugin::ObjectPtr<GeglBuffer> photo{gimp_drawable_get_buffer(GIMP_DRAWABLE(layer))};
    if (!mask || !photo)
      return std::nullopt;
    gegl_buffer_set(mask.get(), &local, 0, mask_format, selected.data(), GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_set(photo.get(), &local, 0, own, original.data(), GEGL_AUTO_ROWSTRIDE);
    gegl_buffer_flush(mask.get());
    gegl_buffer_flush(photo.get());
  }
  {
    // GIMP learns of the selection's new pixels from the update, and finds
    // its bounds anew once a selection request has changed it; the
    // rectangle over all of it changes no value.
    plugin::ContextScope context;
    gimp_context_set_feather(FALSE);
    if (!gimp_drawable_update(scratch_selection, 0, 0, w, h) ||
        !gimp_image_select_rectangle(scratch.get(), GIMP_CHANNEL_OP_INTERSECT, 0, 0, w, h))
      return std::nullopt;
  }
  if (!layer_pixels::write(GIMP_DRAWABLE(layer), {0, 0, w, h}, own, composed.data()))
    return std::nullopt;
  return layer_pixels::read(GIMP_DRAWABLE(layer), {0, 0, w, h}, own);
}

// compose_rows on ranges of rows, a range a thread: each row is composed
// on its own, and a region of the screen's size has too few rows for
// compose_rows to share out.
void compose_in_parallel(const edge_compose::Formats &f, const edge_compose::Colour &colour, guint8 *photo, gint w,
                         gint rows, gint x, gint y, const layer_pixels::Rect &on_canvas, const guint8 *mask)
{
  const std::size_t bpp = babl_format_get_bytes_per_pixel(f.own);
  const std::size_t mbpp = babl_format_get_bytes_per_pixel(f.mask);
  const gint parts = std::clamp<gint>(gint(std::size_t(w) * rows / 16384), 1,
                                      std::clamp<gint>(gint(std::thread::hardware_concurrency()), 1, 8));
  const auto part = [&](gint r0, gint r1) {
    // The mask's rows from the first of these on the canvas.
    const gint skip = std::clamp(y + r0 - on_canvas.y, 0, on_canvas.h);
    const gint top = std::max(on_canvas.y, y + r0);
    const layer_pixels::Rect canvas_part{on_canvas.x, top, on_canvas.w,
                                         std::max(0, std::min(on_canvas.y + on_canvas.h, y + r1) - top)};
    edge_compose::compose_rows(f, colour, photo + bpp * std::size_t(w) * r0, w, r1 - r0, x, y + r0, canvas_part,
                               mask ? mask + mbpp * std::size_t(on_canvas.w) * skip : nullptr);
  };
  std::vector<std::thread> threads;
  for (gint t = 1; t < parts; ++t)
    threads.emplace_back(part, rows * t / parts, rows * (t + 1) / parts);
  part(0, rows / parts);
  for (std::thread &thread : threads)
    thread.join();
}

plugin::ObjectPtr<GdkPixbuf> edged_area(GimpDrawable *drawable, const Edge &edge, const GeglRectangle &area)
{
  if (edge.unchanged)
    return ui::area_pixbuf(drawable, area);
  plugin::ObjectPtr<GdkPixbuf> pixbuf = ui::clear_area_pixbuf(area);
  if (!pixbuf)
    return nullptr;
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
      c.width > 0 && c.height > 0 ? edge.mask->mask(on_canvas) : std::vector<guint8>{};
  std::vector<guint8> photo = layer_pixels::read(drawable, {a.x, a.y, a.width, a.height}, f.own);
  const bool selected = !gimp_selection_is_empty(image);
  const std::vector<guint8> original = selected ? photo : std::vector<guint8>{};
  compose_in_parallel(f, edge.colour, photo.data(), a.width, a.height, written.x, written.y, on_canvas, mask.data());
  if (selected) {
    std::optional<std::vector<guint8>> merged = through_selection(drawable, written, original, photo);
    if (!merged)
      return nullptr;
    photo = std::move(*merged);
  }
  ui::put_area_pixels(pixbuf.get(), area, a, f.own, photo.data());
  return pixbuf;
}

}  // namespace

std::shared_ptr<const Edge> edge_new(GimpDrawable *drawable, const FrayedgeValues &values)
{
  plugin::ObjectPtr<GdkPixbuf> pixbuf{texture_pixbuf(values)};
  if (!pixbuf)
    return nullptr;
  return edge_of(drawable, mask_tiles_new(drawable, pixbuf.get()), values);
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
    edge_ = edge_of(drawable_, edge_->mask, values);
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
