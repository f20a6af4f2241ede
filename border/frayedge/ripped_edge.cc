#include "ripped_edge.h"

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

// The formats of one composition, and the fishes between them.  GIMP made
// the edge out of layers: the texture inverted in linear light (kept in its
// layer's format), laid Normal over the colour layer's white mask (a channel,
// linear grey of the image's component type), the colour layer (the colour
// in the layer's format) merged Normal through that mask at the opacity onto
// the photo; each layer mode composes in linear RGBA float, and each result
// is kept in its drawable's format.  The composition here goes through the
// same formats, so that it lands on the same values.
struct Formats {
  const Babl *own, *linear;         // the photo's and its composite format
  const Babl *texture, *texture_linear;
  const Babl *mask, *mask_linear;   // the layer mask's format, and how a layer mode reads it
  const Babl *own_to_linear, *linear_to_own;
  const Babl *texture_to_linear, *linear_to_texture, *linear_to_mask, *mask_to_linear;
  gint bins;  // of GIMP's histogram of the mask
};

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

// Where the edge takes the stretched texture from: its format, and its
// pixels over a rectangle of the canvas (image coordinates).
struct Stretched {
  const Babl *format;
  std::function<std::vector<guint8>(const layer_pixels::Rect &)> pixels;
};

// A texture stretched by GIMP into a layer at the canvas's origin.
Stretched stretched_layer(GimpLayer *texture)
{
  const Babl *format = gimp_drawable_get_format(GIMP_DRAWABLE(texture));
  return {format, [texture, format](const layer_pixels::Rect &r) {
            return layer_pixels::read(GIMP_DRAWABLE(texture), r, format);
          }};
}

// The texture stretched here as GIMP stretches a layer (gimp_layer_scale of
// a layer at the origin, the local origin off: gegl:scale-ratio from the
// origin by the ratio of the sides, with the user's interpolation and the
// edge pixels repeated), from the layer GIMP makes of the picture at its own
// size.  The same operation of the same GEGL on the same pixels gives the
// same result; rendered here, it is made only where the edge reads it, a
// band at a time.  An enlarged texture is rendered only where it is not
// flat: a stretched pixel whose every source pixel within the
// interpolation's reach (and a margin) has one value is that value, which
// GEGL too gives it (its weights sum to one, short of the last bit of a
// float, which no integer format keeps).
class LocalStretch {
 public:
  LocalStretch(GimpLayer *small, gint W, gint H)
      : format_{gimp_drawable_get_format(GIMP_DRAWABLE(small))},
        bpp_{gint(babl_format_get_bytes_per_pixel(format_))},
        tw_{gimp_drawable_get_width(GIMP_DRAWABLE(small))},
        th_{gimp_drawable_get_height(GIMP_DRAWABLE(small))},
        W_{W},
        H_{H},
        graph_{graph()}
  {
    const GeglRectangle extent{0, 0, tw_, th_};
    pixels_.reset(gegl_buffer_new(&extent, format_));
    own_ = layer_pixels::read(GIMP_DRAWABLE(small), {0, 0, tw_, th_}, format_);
    gegl_buffer_set(pixels_.get(), &extent, 0, format_, own_.data(), GEGL_AUTO_ROWSTRIDE);
    const GimpInterpolationType interpolation = gimp_context_get_interpolation();
    GeglNode *source = gegl_node_new_child(graph_.get(), "operation", "gegl:buffer-source", "buffer", pixels_.get(),
                                           nullptr);
    scale_ = gegl_node_new_child(graph_.get(), "operation", "gegl:scale-ratio", "origin-x", 0.0, "origin-y", 0.0,
                                 "sampler", gint(interpolation), "abyss-policy", GEGL_ABYSS_CLAMP, "x",
                                 gdouble(W) / tw_, "y", gdouble(H) / th_, nullptr);
    gegl_node_link(source, scale_);
    // Cubic reads two source pixels either side, the halo samplers a few
    // more; a reduction reads further, and is rendered whole.
    flat_margin_ = W >= tw_ && H >= th_ ? (interpolation == GIMP_INTERPOLATION_NOHALO ||
                                                   interpolation == GIMP_INTERPOLATION_LOHALO
                                               ? 8
                                               : 4)
                                        : -1;
  }

  Stretched stretched() const
  {
    return {format_, [this](const layer_pixels::Rect &r) { return pixels(r); }};
  }

 private:
  // gegl_init loads GEGL's operations, once a process; a plug-in that has
  // not called it yet (a test's) would find none.
  static GeglNode *graph()
  {
    gegl_init(nullptr, nullptr);
    return gegl_node_new();
  }

  // The source pixels under stretched pixels o0 to o1 (inclusive) along an
  // axis of `size` stretched to `length`, with the margin, inclusive.
  std::pair<gint, gint> under(gint o0, gint o1, gint size, gint length) const
  {
    const double f = double(size) / length;
    const gint lo = gint(std::floor((o0 + 0.5) * f - 0.5)) - flat_margin_;
    const gint hi = gint(std::floor((o1 + 0.5) * f - 0.5)) + 1 + flat_margin_;
    return {std::clamp(lo, 0, size - 1), std::clamp(hi, 0, size - 1)};
  }

  bool flat(std::pair<gint, gint> xs, std::pair<gint, gint> ys) const
  {
    const guint8 *first = own_.data() + std::size_t(bpp_) * (std::size_t(ys.first) * tw_ + xs.first);
    for (gint y = ys.first; y <= ys.second; ++y) {
      const guint8 *p = own_.data() + std::size_t(bpp_) * (std::size_t(y) * tw_ + xs.first);
      for (gint x = xs.first; x <= xs.second; ++x, p += bpp_)
        if (!std::equal(p, p + bpp_, first))
          return false;
    }
    return true;
  }

  void blit(const layer_pixels::Rect &r, gint x0, gint x1, guint8 *out) const
  {
    const GeglRectangle roi{x0, r.y, x1 - x0, r.h};
    gegl_node_blit(scale_, 1.0, &roi, format_, out + std::size_t(bpp_) * (x0 - r.x), bpp_ * r.w, GEGL_BLIT_DEFAULT);
  }

  std::vector<guint8> pixels(const layer_pixels::Rect &r) const
  {
    std::vector<guint8> out(std::size_t(bpp_) * std::size_t(r.w) * std::size_t(r.h));
    if (flat_margin_ < 0) {
      blit(r, r.x, r.x + r.w, out.data());
      return out;
    }
    constexpr gint block = 32;
    const std::pair<gint, gint> ys = under(r.y, r.y + r.h - 1, th_, H_);
    gint pending = -1;  // where a run of columns to render starts
    for (gint x0 = r.x; x0 < r.x + r.w; x0 += block) {
      const gint x1 = std::min(r.x + r.w, x0 + block);
      const std::pair<gint, gint> xs = under(x0, x1 - 1, tw_, W_);
      if (!flat(xs, ys)) {
        if (pending < 0)
          pending = x0;
        continue;
      }
      if (pending >= 0)
        blit(r, pending, x0, out.data());
      pending = -1;
      const guint8 *value = own_.data() + std::size_t(bpp_) * (std::size_t(ys.first) * tw_ + xs.first);
      for (gint y = 0; y < r.h; ++y)
        for (gint x = x0; x < x1; ++x)
          std::copy_n(value, bpp_, out.data() + std::size_t(bpp_) * (std::size_t(y) * r.w + (x - r.x)));
    }
    if (pending >= 0)
      blit(r, pending, r.x + r.w, out.data());
    return out;
  }

  const Babl *format_;
  gint bpp_, tw_, th_, W_, H_;
  gint flat_margin_ = -1;  // in source pixels; -1 renders every pixel
  std::vector<guint8> own_;
  plugin::ObjectPtr<GeglNode> graph_;
  plugin::ObjectPtr<GeglBuffer> pixels_;
  GeglNode *scale_ = nullptr;  // owned by graph_
};

// Rows at a time: a band of a 6000-pixel-wide photo in RGBA float is some
// 25 MB, and GIMP's tiles are 64 or 128 rows high.
constexpr gint band_rows = 256;

// The mask over `r` (image coordinates, within the canvas), in the mask's
// format: the stretched texture inverted, kept in its own format, and laid
// over white.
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

// Whether the mask counts as clear all over, as GIMP's histogram of it
// counts: every value in the first of its bins.
bool mask_is_clear(const std::vector<guint8> &mask, const Formats &f)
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
EdgeOutcome compose(GimpDrawable *source, GimpDrawable *target, const Stretched &texture,
                    const FrayedgeValues &values, bool reaches)
{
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

  // The colour as the colour layer held it: filled into a layer of the
  // image's precision with alpha, opaque.
  const Babl *colour_format = layer_pixels::with_alpha(f.own);
  std::vector<guint8> colour_pixel(babl_format_get_bytes_per_pixel(colour_format));
  {
    plugin::ObjectPtr<GeglColor> white{values.color ? nullptr : gegl_color_new("white")};
    gegl_color_get_pixel(values.color ? values.color.get() : white.get(), colour_format, colour_pixel.data());
  }
  float colour[4];
  babl_process(babl_fish(colour_format, f.linear), colour_pixel.data(), colour, 1);
  const float opacity = float(values.opacity / 100.0);

  plugin::ObjectPtr<GeglBuffer> source_buffer{gimp_drawable_get_buffer(source)};
  plugin::ObjectPtr<GeglBuffer> shadow{gimp_drawable_get_shadow_buffer(target)};
  if (!source_buffer || !shadow)
    return {What::refused, refusal()};
  gint sx = 0, sy = 0;
  gimp_drawable_get_offsets(source, &sx, &sy);
  const std::size_t bpp = babl_format_get_bytes_per_pixel(f.own);
  const std::size_t mbpp = babl_format_get_bytes_per_pixel(f.mask);
  for (gint row = written.y; row < written.y + h; row += band_rows) {
    const gint rows = std::min(band_rows, written.y + h - row);
    const std::size_t n = std::size_t(w) * std::size_t(rows);
    std::vector<guint8> photo(bpp * n);
    const GeglRectangle from{written.x - sx, row - sy, w, rows};
    gegl_buffer_get(source_buffer.get(), &from, 1.0, f.own, photo.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    layer_pixels::in_parallel(std::size_t(rows), [&](std::size_t r0, std::size_t r1) {
      std::vector<float> px(4 * std::size_t(w)), clear(4 * std::size_t(w)), layer(4 * std::size_t(w)),
          weight(std::size_t(w), 0.0f);
      for (std::size_t i = 0; i < std::size_t(w); ++i)
        std::copy_n(colour, 4, &layer[4 * i]);
      for (std::size_t r = r0; r < r1; ++r) {
        const gint iy = row + gint(r);
        guint8 *line = photo.data() + bpp * std::size_t(w) * r;
        babl_process(f.own_to_linear, line, px.data(), w);
        // The layer itself goes first, over the merge's clear canvas.
        std::fill(clear.begin(), clear.end(), 0.0f);
        layer_pixels::normal_over(clear.data(), px.data(), nullptr, 1.0f, std::size_t(w));
        std::fill(weight.begin(), weight.end(), 0.0f);
        if (iy >= on_canvas.y && iy < on_canvas.y + on_canvas.h) {
          const guint8 *m = mask.data() + mbpp * (std::size_t(on_canvas.w) * std::size_t(iy - on_canvas.y));
          babl_process(f.mask_to_linear, m, weight.data() + (on_canvas.x - written.x), on_canvas.w);
        }
        layer_pixels::normal_over(clear.data(), layer.data(), weight.data(), opacity, std::size_t(w));
        babl_process(f.linear_to_own, clear.data(), line, w);
      }
    });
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
  const LocalStretch stretch{small, gimp_image_get_width(scratch), gimp_image_get_height(scratch)};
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
