#include "ripped_edge.h"

#include "edge_compose.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <functional>

#include "layer_pixels.h"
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

namespace edge_compose {

Formats formats_of(GimpDrawable *source, const Babl *texture)
{
  Formats f{};
  f.own = gimp_drawable_get_format(source);
  f.linear = layer_pixels::composite_format(f.own);
  f.texture = texture;
  f.texture_linear = layer_pixels::composite_format(f.texture);
  const std::string type = layer_pixels::component_type(f.own);
  f.mask = babl_format(("Y " + type).c_str());
  f.mask_linear = babl_format("Y float");
  f.own_to_linear = babl_fish(f.own, f.linear);
  f.linear_to_own = babl_fish(f.linear, f.own);
  f.texture_to_linear = babl_fish(f.texture, f.texture_linear);
  f.linear_to_texture = babl_fish(f.texture_linear, f.texture);
  f.linear_to_mask = babl_fish(f.texture_linear, f.mask);
  f.mask_to_linear = babl_fish(f.mask, f.mask_linear);
  f.bins = type == "u8" ? 256 : 1024;
  return f;
}

std::vector<guint8> mask_of(const Stretched &texture, const layer_pixels::Rect &r, const Formats &f)
{
  const std::size_t bpp = babl_format_get_bytes_per_pixel(f.mask);
  const std::size_t tbpp = babl_format_get_bytes_per_pixel(f.texture);
  std::vector<guint8> mask(bpp * std::size_t(r.w) * std::size_t(r.h));
  for (gint y = r.y; y < r.y + r.h; y += band_rows) {
    const layer_pixels::Rect band{r.x, y, r.w, std::min(band_rows, r.y + r.h - y)};
    std::vector<guint8> stretched = texture.pixels(band);
    guint8 *out = mask.data() + bpp * std::size_t(r.w) * std::size_t(y - r.y);
    layer_pixels::in_parallel(std::size_t(band.w) * band.h, [&](std::size_t from, std::size_t to) {
      const std::size_t n = to - from;
      std::vector<float> px(4 * n), white(4 * n, 1.0f);
      babl_process(f.texture_to_linear, stretched.data() + tbpp * from, px.data(), long(n));
      // What gegl:invert-linear gives.
      for (std::size_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
          px[4 * i + c] = 1.0f - px[4 * i + c];
      babl_process(f.linear_to_texture, px.data(), stretched.data() + tbpp * from, long(n));
      babl_process(f.texture_to_linear, stretched.data() + tbpp * from, px.data(), long(n));
      layer_pixels::normal_over(white.data(), px.data(), nullptr, 1.0f, n);
      babl_process(f.linear_to_mask, white.data(), out + bpp * from, long(n));
    });
  }
  return mask;
}


Colour colour_of(const FrayedgeValues &values, const Formats &f)
{
  // The colour as the colour layer held it: filled into a layer of the
  // image's precision with alpha, opaque.
  const Babl *colour_format = layer_pixels::with_alpha(f.own);
  std::vector<guint8> colour_pixel(babl_format_get_bytes_per_pixel(colour_format));
  {
    plugin::ObjectPtr<GeglColor> white{values.color ? nullptr : gegl_color_new("white")};
    gegl_color_get_pixel(values.color ? values.color.get() : white.get(), colour_format, colour_pixel.data());
  }
  Colour colour{};
  babl_process(babl_fish(colour_format, f.linear), colour_pixel.data(), colour.linear, 1);
  colour.opacity = float(values.opacity / 100.0);
  return colour;
}

void compose_rows(const Formats &f, const Colour &colour, guint8 *photo, gint w, gint rows, gint x, gint y,
                  const layer_pixels::Rect &on_canvas, const guint8 *mask)
{
  const std::size_t bpp = babl_format_get_bytes_per_pixel(f.own);
  const std::size_t mbpp = babl_format_get_bytes_per_pixel(f.mask);
  layer_pixels::in_parallel(std::size_t(rows), [&](std::size_t r0, std::size_t r1) {
    std::vector<float> px(4 * std::size_t(w)), clear(4 * std::size_t(w)), layer(4 * std::size_t(w)),
        weight(std::size_t(w), 0.0f);
    for (std::size_t i = 0; i < std::size_t(w); ++i)
      std::copy_n(colour.linear, 4, &layer[4 * i]);
    for (std::size_t r = r0; r < r1; ++r) {
      const gint iy = y + gint(r);
      guint8 *line = photo + bpp * std::size_t(w) * r;
      babl_process(f.own_to_linear, line, px.data(), w);
      // The layer itself goes first, over the merge's clear canvas.
      std::fill(clear.begin(), clear.end(), 0.0f);
      layer_pixels::normal_over(clear.data(), px.data(), nullptr, 1.0f, std::size_t(w));
      std::fill(weight.begin(), weight.end(), 0.0f);
      if (iy >= on_canvas.y && iy < on_canvas.y + on_canvas.h) {
        const guint8 *m = mask + mbpp * (std::size_t(on_canvas.w) * std::size_t(iy - on_canvas.y));
        babl_process(f.mask_to_linear, m, weight.data() + (on_canvas.x - x), on_canvas.w);
      }
      layer_pixels::normal_over(clear.data(), layer.data(), weight.data(), colour.opacity, std::size_t(w));
      babl_process(f.linear_to_own, clear.data(), line, w);
    }
  });
}

}  // namespace edge_compose

namespace {

// What GIMP said of the request that failed last, for the run's error.
std::string refusal()
{
  const gchar *error = gimp_pdb_get_last_error(gimp_get_pdb());
  return error && error[0] ? error : "GIMP refused to compose the edge.";
}

// A scratch image of `source`'s canvas, with its image's base type,
// precision and colour profile, and no layer: where the mask is stretched.
plugin::WorkCopy canvas_of(GimpDrawable *source)
{
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(source));
  plugin::ScratchImage scratch{gimp_image_new_with_precision(gimp_image_get_width(image), gimp_image_get_height(image),
                                                             gimp_image_get_base_type(image),
                                                             gimp_image_get_precision(image))};
  gimp_image_undo_disable(scratch.get());
  if (plugin::ObjectPtr<GimpColorProfile> profile{gimp_image_get_color_profile(image)})
    gimp_image_set_color_profile(scratch.get(), profile.get());
  return {std::move(scratch), nullptr};
}

// The layer "texture" in `image`: the texture stretched to the canvas at
// (0, 0), with the user's interpolation (the edge inverts it as it reads
// it); nullptr when GIMP refused a step.
GimpLayer *stretched_texture_new(GimpImage *image, GdkPixbuf *pixbuf)
{
  GimpLayer *texture = plugin::layer_from_pixbuf(image, "texture", pixbuf, 100.0, GIMP_LAYER_MODE_NORMAL);
  if (!texture || !gimp_image_insert_layer(image, texture, nullptr, -1))
    return nullptr;
  if (!gimp_layer_scale(texture, gimp_image_get_width(image), gimp_image_get_height(image), FALSE))
    return nullptr;
  return texture;
}

// A texture stretched by GIMP into a layer at the canvas's origin.
edge_compose::Stretched stretched_layer(GimpLayer *texture)
{
  const Babl *format = gimp_drawable_get_format(GIMP_DRAWABLE(texture));
  return {format, [texture, format](const layer_pixels::Rect &r) {
            return layer_pixels::read(GIMP_DRAWABLE(texture), r, format);
          }};
}

// Whether the mask counts as clear all over, as GIMP's histogram of it
// counts: every value in the first of its bins.
bool mask_is_clear(const std::vector<guint8> &mask, const edge_compose::Formats &f)
{
  const std::size_t n = mask.size() / babl_format_get_bytes_per_pixel(f.mask);
  const float first_bin = 0.5f / float(f.bins - 1);
  bool clear = true;
  for (std::size_t from = 0; from < n && clear; from += 65536) {
    const std::size_t count = std::min<std::size_t>(65536, n - from);
    std::vector<float> v(count);
    babl_process(f.mask_to_linear, mask.data() + babl_format_get_bytes_per_pixel(f.mask) * from, v.data(),
                 long(count));
    clear = std::all_of(v.begin(), v.end(), [first_bin](float x) { return x < first_bin; });
  }
  return clear;
}

// The ripped edge, composed in memory and written into `target` (a layer of
// the same place as `source`, often `source` itself) through its image's
// selection, as one undo step.  `texture` is the stretched mask, at the
// canvas's origin.  The photo is read once, where the write reaches (the
// part of the layer GIMP merges through the selection), and written once;
// where it lies off the canvas, the colour does not reach.  With `reaches`,
// nothing is written where the mask is clear all over the part of the
// canvas the write reaches.
EdgeOutcome compose(GimpDrawable *source, GimpDrawable *target, const edge_compose::Stretched &texture,
                    const FrayedgeValues &values, bool reaches)
{
  using namespace edge_compose;
  using What = EdgeOutcome::What;
  GimpImage *image = gimp_item_get_image(GIMP_ITEM(target));
  gint tx = 0, ty = 0;
  gimp_drawable_get_offsets(target, &tx, &ty);
  gint x = 0, y = 0, w = 0, h = 0;
  if (!gimp_drawable_mask_intersect(target, &x, &y, &w, &h) || w <= 0 || h <= 0)
    return {What::unchanged, {}};
  // The written part in image coordinates, and its part on the canvas.
  const layer_pixels::Rect written{x + tx, y + ty, w, h};
  const gint cx0 = std::max(written.x, 0), cy0 = std::max(written.y, 0);
  const gint cx1 = std::min(written.x + w, gimp_image_get_width(image));
  const gint cy1 = std::min(written.y + h, gimp_image_get_height(image));
  if (reaches && (cx1 <= cx0 || cy1 <= cy0))
    return {What::unchanged, {}};
  const Formats f = formats_of(source, texture.format);
  const layer_pixels::Rect on_canvas{cx0, cy0, std::max(0, cx1 - cx0), std::max(0, cy1 - cy0)};
  const std::vector<guint8> mask = on_canvas.w > 0 && on_canvas.h > 0 ? mask_of(texture, on_canvas, f)
                                                                      : std::vector<guint8>{};
  if (reaches && mask_is_clear(mask, f))
    return {What::unchanged, {}};

  const Colour colour = colour_of(values, f);

  plugin::ObjectPtr<GeglBuffer> source_buffer{gimp_drawable_get_buffer(source)};
  plugin::ObjectPtr<GeglBuffer> shadow{gimp_drawable_get_shadow_buffer(target)};
  if (!source_buffer || !shadow)
    return {What::refused, refusal()};
  gint sx = 0, sy = 0;
  gimp_drawable_get_offsets(source, &sx, &sy);
  const std::size_t bpp = babl_format_get_bytes_per_pixel(f.own);
  for (gint row = written.y; row < written.y + h; row += band_rows) {
    const gint rows = std::min(band_rows, written.y + h - row);
    const std::size_t n = std::size_t(w) * std::size_t(rows);
    std::vector<guint8> photo(bpp * n);
    const GeglRectangle from{written.x - sx, row - sy, w, rows};
    gegl_buffer_get(source_buffer.get(), &from, 1.0, f.own, photo.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    compose_rows(f, colour, photo.data(), w, rows, written.x, row, on_canvas, mask.data());
    const GeglRectangle to{written.x - tx, row - ty, w, rows};
    gegl_buffer_set(shadow.get(), &to, 0, f.own, photo.data(), GEGL_AUTO_ROWSTRIDE);
  }
  gegl_buffer_flush(shadow.get());
  shadow.reset();
  plugin::UndoGroup undo{image};
  if (!gimp_drawable_merge_shadow(target, TRUE) || !gimp_drawable_update(target, x, y, w, h))
    return {What::refused, refusal()};
  return {What::written, {}};
}

// The masks last used, for going back and forth between a few; a bound, so
// that a page of hundreds of pictures does not grow GIMP by a mask each.
// Room for all the built-in ones, which the dialog stretches ahead, and a
// few of the user's pictures.
constexpr std::size_t kept_textures = top_texture_count + 5;

}  // namespace

std::unique_ptr<edge_compose::LocalStretch> edge_compose::local_stretch_new(GimpDrawable *source, GdkPixbuf *pixbuf)
{
  plugin::WorkCopy canvas = canvas_of(source);
  GimpImage *scratch = canvas.image.get();
  GimpLayer *small = plugin::layer_from_pixbuf(scratch, "texture", pixbuf, 100.0, GIMP_LAYER_MODE_NORMAL);
  if (!small || !gimp_image_insert_layer(scratch, small, nullptr, -1))
    return nullptr;
  return std::make_unique<LocalStretch>(small, gimp_image_get_width(scratch), gimp_image_get_height(scratch));
}

EdgeOutcome frayedge(GimpDrawable *source, GimpDrawable *target, const FrayedgeValues &values)
{
  using What = EdgeOutcome::What;
  plugin::ObjectPtr<GdkPixbuf> pixbuf{texture_pixbuf(values)};
  if (!pixbuf || values.opacity <= 0.0)
    return {What::unchanged, {}};
  plugin::WorkCopy canvas = canvas_of(source);
  GimpImage *scratch = canvas.image.get();
  GimpLayer *small = plugin::layer_from_pixbuf(scratch, "texture", pixbuf.get(), 100.0, GIMP_LAYER_MODE_NORMAL);
  if (!small || !gimp_image_insert_layer(scratch, small, nullptr, -1))
    return {What::refused, refusal()};
  const edge_compose::LocalStretch stretch{small, gimp_image_get_width(scratch), gimp_image_get_height(scratch)};
  return compose(source, target, stretch.stretched(), values, true);
}

StretchedTextures stretched_textures_new(GimpDrawable *source)
{
  return {canvas_of(source), {}};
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
  return compose(source, target, stretched_layer(kept.textures.back().layer), values, false).what !=
         EdgeOutcome::What::refused;
}
